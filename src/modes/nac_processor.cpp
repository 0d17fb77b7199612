#include "modes/nac_processor.h"

#include <string_view>

#include "rules/dominant_code.h"
#include "rules/trigger_search.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr std::string_view kUnbundlingStages[] = {
    "Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", "Urehab", "URenal"};

constexpr ItemCheck kChecks[] = {
    {.field = "Age", .list = "Age"},
    {.field = "SEX", .list = "SEX"},
    {.field = "MAINSPEF", .list = "MAINSPEF"},
    {.field = "TRETSPEF", .list = "TRETSPEF"},
    {.field = "FIRSTATT", .list = "FIRSTATT"},
    {.field = "Procedure", .list = "OPCS", .blankAllowed = true},
};

// The consultation HRG by "FIRSTATT", without and with an "X622"/"X623" procedure.
std::string_view ConsultationHRG(std::string_view firstAttendance, bool marked) {
  if (firstAttendance == "3") return marked ? "WF02D" : "WF01D";
  if (firstAttendance == "4") return marked ? "WF02C" : "WF01C";
  if (firstAttendance == "1") return marked ? "WF02B" : "WF01B";
  return marked ? "WF02A" : "WF01A";
}

void SetHRG(DataRecord& episode, std::string_view hrg, std::string_view flag) {
  episode.SetItem("HRG", hrg);
  episode.SetItem("GroupingMethodFlag", flag);
}

}  // namespace

NACProcessor::NACProcessor()
    : IModeProcessor(
          {.name = "NAC",
           .description = "Non-Admitted Consultations (NAC)",
           .maxEpisodes = 1,
           .hideSpellOutput = true,
           .inputEpisodeFields = {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"},
           .outputEpisodeFields = {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG",
                                   "UnbundledHRG"}}) {}

bool NACProcessor::Build(ReferenceResolver& resolver) {
  qualifiers_.lists.clear();
  codeDeleteLogic_ = CodeDeleteLogic{};
  combinations_ = CombinationLogic{};
  unbundling_ = UnbundlingWalk{};
  spc_ = SPCUnbundling{};
  procedureGrouper_ = ProcedureGrouper{};
  consultation_ = ConsultationState{};
  validator_ = std::make_unique<EpisodeValidator>(resolver.data().validationLists);
  validator_->AddChecks(kChecks);

  if (!codeDeleteLogic_.Build(resolver)) return false;
  if (!qualifiers_.Build(resolver)) return false;
  if (!combinations_.Build(codeDeleteLogic_, qualifiers_, resolver)) return false;
  const UnbundlingPlan unbundling{kUnbundlingStages, {}, {}};
  if (!unbundling_.Build(qualifiers_, codeDeleteLogic_, resolver, unbundling)) return false;
  if (!spc_.Build(qualifiers_, resolver, SPCPlan{"USPC2", {}, {}, {}, false})) return false;
  if (!procedureGrouper_.Build(qualifiers_, resolver)) return false;
  consultation_.procedureHierarchy = resolver.List("ProcHier");
  if (consultation_.procedureHierarchy == nullptr) return false;
  consultation_.procedureTriggers = resolver.Codes("Core1", "OPCS");
  if (consultation_.procedureTriggers == nullptr) return false;
  consultation_.defaultTriggers = resolver.Codes("Core5", "Default");
  return consultation_.defaultTriggers != nullptr;
}

bool NACProcessor::Group(SpellRecord& spell) const {
  spell.success = false;
  if (!validator_) {
    spell.AddError(ErrorEntry::Message("PLUGIN", "NAC Processor has not been initalised"));
    return false;
  }
  if (spell.episodes.empty()) return true;
  bool allGrouped = true;
  for (DataRecord& episode : spell.episodes) {
    if (!GroupAttendance(episode)) allGrouped = false;
  }
  spell.success = allGrouped;
  return true;
}

bool NACProcessor::GroupAttendance(DataRecord& episode) const {
  episode.success = false;
  bool checked = CheckAttendance(episode);
  const Values* procedures = episode.FindArray("Procedure");
  episode.Array("ProcedureOld") = procedures ? *procedures : Values{};
  episode.SetItem("EpiDur", "0");
  combinations_.ApplyCombinations(episode);
  if (!unbundling_.Apply(episode)) checked = false;
  spc_.Apply(episode);
  procedureGrouper_.Apply(episode);
  AssignConsultationHRG(episode);

  bool grouped = true;
  if (!checked) {
    SetHRG(episode, kErrorHrg, "U");
    grouped = false;
    if (episode.trace != nullptr) [[unlikely]] {
      ListNewErrors(episode.trace->Event(episode, "Group",
                                         "the attendance failed its checks or unbundled to "
                                         "\"UZ01Z\""),
                    episode, 0)
          .Outcome("HRG \"UZ01Z\", flag \"U\"");
    }
  }
  if (episode.ItemText("HRG") == kErrorHrg) episode.SetItem("ALT_HRG", "");
  if (episode.errors.empty()) {
    episode.success = true;
  } else {
    grouped = false;
  }
  return grouped;
}

bool NACProcessor::CheckAttendance(DataRecord& episode) const {
  if (!validator_) return false;
  episode.Array("Diagnosis");
  episode.Array("DiagnosisCC");
  UpperCaseAscii(episode.Array("Procedure"));
  return validator_->Validate(episode);
}

void NACProcessor::AssignConsultationHRG(DataRecord& episode) const {
  TraceStep step(episode, "AssignConsultationHRG",
                 "the procedure HRG, else the ranked \"X62\" procedure, else the default "
                 "trigger, else the consultation HRG");
  if (!consultation_.ready()) return;
  if (!episode.errors.empty()) {
    SetHRG(episode, kErrorHrg, "U");
    if (step)
      ListNewErrors(step.event(), episode, 0).Outcome("flag \"U\": the attendance has errors");
    return;
  }
  if (const std::string* procedureHRG = episode.FindItem("ProcHRG");
      procedureHRG != nullptr && !procedureHRG->empty()) {
    SetHRG(episode, *procedureHRG, "P");
    if (step) step->Value("HRG", *procedureHRG).Outcome("flag \"P\": the procedure HRG");
    return;
  }
  if (AssignRankedX62HRG(episode)) {
    if (step) step->Value("HRG", episode.ItemText("HRG")).Outcome("flag \"P\": the ranked X62");
    return;
  }
  if (AssignDefaultHRG(episode)) {
    if (step)
      step->Value("HRG", episode.ItemText("HRG")).Outcome("flag \"G\": the default trigger");
    return;
  }

  bool marked = false;
  if (const Values* procedures = episode.FindArray("Procedure")) {
    for (const std::string& procedure : *procedures) {
      if (procedure == "X622" || procedure == "X623") marked = true;
    }
  }
  SetHRG(episode, ConsultationHRG(episode.ItemText("FIRSTATT"), marked), "O");
  if (step) {
    step->Value("FIRSTATT", episode.ItemText("FIRSTATT"))
        .Value("X622orX623", marked ? "yes" : "no")
        .Value("HRG", episode.ItemText("HRG"))
        .Outcome("flag \"O\": the consultation HRG");
  }
}

bool NACProcessor::AssignRankedX62HRG(DataRecord& episode) const {
  const Values* procedures = episode.FindArray("Procedure");
  if (procedures == nullptr) return false;
  const auto isX62 = [procedures](std::size_t position) {
    return (*procedures)[position].starts_with("X62");
  };
  const std::optional<DominantCode> best =
      FindDominantCode(*procedures, consultation_.procedureHierarchy, -1, isX62);
  if (episode.trace != nullptr) [[unlikely]] {
    TraceDominantCode(episode, "Procedure", *procedures, consultation_.procedureHierarchy,
                      best.has_value(), best ? best->position : 0, best ? best->rank : 0);
  }
  if (!best) return false;
  const TriggerMatch match = FindCodeTrigger(qualifiers_, episode, consultation_.procedureTriggers,
                                             (*procedures)[best->position], Dgvp::kCounted);
  if (!match) return false;
  if (!match.entry->errorCode.empty()) episode.SetItem("HRG_ERROR", match.entry->errorCode);
  SetHRG(episode, match.entry->hrg, "P");
  return true;
}

bool NACProcessor::AssignDefaultHRG(DataRecord& episode) const {
  const TriggerMatch match =
      FindCodeTrigger(qualifiers_, episode, consultation_.defaultTriggers, "0", Dgvp::kCounted);
  if (!match) return false;
  SetHRG(episode, match.entry->hrg, "G");
  return true;
}

}  // namespace veltra

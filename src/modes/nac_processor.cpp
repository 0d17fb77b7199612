#include "modes/nac_processor.h"

#include <string_view>

#include "rules/dominant_code.h"
#include "rules/trigger_search.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr std::string_view kUnbundlingStages[] = {"Uassess",  "UChem1",   "UChem2",
                                                  "UDrugs",   "URad",     "URadiot1",
                                                  "URadiot2", "Urehab",   "URenal"};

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

bool NACProcessor::Initialise(const ReferenceData& referenceData) {
  ClearInitialiseProblem();
  qualifiers_.lists.clear();
  codeDeleteLogic_ = CodeDeleteLogic{};
  combinations_ = CombinationLogic{};
  unbundling_ = UnbundlingWalk{};
  spc_ = SPCUnbundling{};
  procedureGrouper_ = ProcedureGrouper{};
  consultation_ = ConsultationState{};

  validator_ = std::make_unique<EpisodeValidator>(referenceData.validationLists);
  validator_->AddCheck("Age", "Age", false);
  validator_->AddCheck("SEX", "SEX", false);
  validator_->AddCheck("MAINSPEF", "MAINSPEF", false);
  validator_->AddCheck("TRETSPEF", "TRETSPEF", false);
  validator_->AddCheck("FIRSTATT", "FIRSTATT", false);
  validator_->AddCheck("Procedure", "OPCS", true);

  if (!codeDeleteLogic_.InitCodeDeleteLogic(referenceData)) {
    return InitialiseFailed("code deletion: missing list \"Approach\" or \"Site\"");
  }
  if (!InitQualifierLists(qualifiers_, referenceData)) {
    return InitialiseFailed("qualifier lists: missing list \"Approach\" or \"Site\"");
  }
  if (!combinations_.InitCombinations(codeDeleteLogic_, qualifiers_, referenceData)) {
    return InitialiseFailed("combinations could not be initialised");
  }
  std::string missing;
  if (!unbundling_.Build(qualifiers_, codeDeleteLogic_, referenceData,
                         UnbundlingPlan{kUnbundlingStages, {}, {}}, &missing)) {
    return InitialiseFailed("missing " + missing);
  }
  if (!spc_.Build(qualifiers_, referenceData, SPCPlan{"USPC2", {}, {}, {}, false}, &missing)) {
    return InitialiseFailed("missing " + missing);
  }
  if (!procedureGrouper_.Build(qualifiers_, referenceData)) {
    return InitialiseFailed("procedure grouper: missing list \"ProcHier\" or trigger stage "
                            "\"Core1\" with code type \"OPCS\"");
  }
  consultation_.procedureHierarchy = referenceData.FindList("ProcHier");
  if (consultation_.procedureHierarchy == nullptr) {
    return InitialiseFailed("missing list \"ProcHier\"");
  }
  consultation_.procedureTriggers = referenceData.FindCodeMap("Core1", "OPCS");
  if (consultation_.procedureTriggers == nullptr) {
    return InitialiseFailed("missing trigger stage \"Core1\" with code type \"OPCS\"");
  }
  consultation_.defaultTriggers = referenceData.FindCodeMap("Core5", "Default");
  if (consultation_.defaultTriggers == nullptr) {
    return InitialiseFailed("missing trigger stage \"Core5\" with code type \"Default\"");
  }

  referenceData_ = &referenceData;
  outputSpellFields_.clear();
  outputEpisodeFields_ = {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"};
  inputSpellFields_.clear();
  inputEpisodeFields_ = {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"};
  return true;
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
  if (!consultation_.ready()) return;
  if (!episode.errors.empty()) {
    SetHRG(episode, kErrorHrg, "U");
    return;
  }
  if (const std::string* procedureHRG = episode.FindItem("ProcHRG");
      procedureHRG != nullptr && !procedureHRG->empty()) {
    SetHRG(episode, *procedureHRG, "P");
    return;
  }
  if (AssignRankedX62HRG(episode) || AssignDefaultHRG(episode)) return;

  bool marked = false;
  if (const Values* procedures = episode.FindArray("Procedure")) {
    for (const std::string& procedure : *procedures) {
      if (procedure == "X622" || procedure == "X623") marked = true;
    }
  }
  SetHRG(episode, ConsultationHRG(episode.ItemText("FIRSTATT"), marked), "O");
}

bool NACProcessor::AssignRankedX62HRG(DataRecord& episode) const {
  const Values* procedures = episode.FindArray("Procedure");
  if (procedures == nullptr) return false;
  const auto isX62 = [procedures](std::size_t position) {
    return (*procedures)[position].starts_with("X62");
  };
  const std::optional<DominantCode> best =
      FindDominantCode(*procedures, consultation_.procedureHierarchy, -1, isX62);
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

#include "modes/apc/apc_processor.h"

#include <string>
#include <string_view>

#include "modes/apc/diagnosis_cc.h"
#include "modes/apc/select_hrg.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr ItemCheck kEpisodeChecks[] = {
    {.field = "Age", .list = "Age", .defaultValue = "0"},
    {.field = "SEX", .list = "SEX"},
    {.field = "ADMISORC", .list = "ADMISORC"},
    {.field = "ADMIMETH", .list = "ADMIMETH"},
    {.field = "DISDEST", .list = "DISDEST"},
    {.field = "DISMETH", .list = "DISMETH"},
    {.field = "MAINSPEF", .list = "MAINSPEF"},
    {.field = "TRETSPEF", .list = "TRETSPEF"},
    {.field = "NEOCARE", .list = "NEOCARE", .blankAllowed = true},
    {.field = "Diagnosis", .list = "ICD", .blankAllowed = true},
    {.field = "Procedure", .list = "OPCS", .blankAllowed = true},
    {.field = "EpiDur", .list = "EpiDur", .defaultValue = "0", .flagItem = "EpiDurV"},
    {.field = "CLASSPAT", .list = "CLASSPAT"},
    {.field = "CRITICALCAREDAYS", .list = "EpiDur", .blankAllowed = true, .defaultValue = "0"},
    {.field = "REHABILITATIONDAYS", .list = "EpiDur", .blankAllowed = true, .defaultValue = "0"},
    {.field = "SPCDAYS", .list = "EpiDur", .blankAllowed = true, .defaultValue = "0"},
    {.field = "Id", .list = "EPIORDER", .blankAllowed = true},
};

// "ProcedureOld" keeps the procedures as they stood before any grouping step changed them.
void KeepOriginalProcedures(DataRecord& episode) {
  const Values& procedures = episode.Array("Procedure");
  episode.InsertArray("ProcedureOld", procedures);
}

// The net duration: the requested duration less the critical care, rehabilitation and SPC days,
// never negative. Also keeps the requested duration and the day counts that make up the net one.
void DeriveNetDuration(DataRecord& episode) {
  const std::string_view requested = episode.ItemText("EpiDur");
  episode.SetItem("EpiDurValue", requested);
  int32_t net = ReadInt(requested);
  for (std::string_view days : {"CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"}) {
    net = WrapSub(net, ReadInt(episode.ItemText(days)));
  }
  if (net < 0) net = 0;
  const std::string netText = Decimal(net);
  episode.SetItem("EpiDur", netText);

  Values& durations = episode.Array("EpiDurArray");
  durations.push_back(netText);
  durations.emplace_back(episode.ItemText("CRITICALCAREDAYS"));
  durations.emplace_back(episode.ItemText("REHABILITATIONDAYS"));
  const std::string_view spcDays = episode.ItemText("SPCDAYS");
  durations.emplace_back(spcDays.empty() ? std::string_view("0") : spcDays);

  // An ordinary admission reports at least one day.
  const bool reportsOneDay = net == 0 && episode.ItemText("CLASSPAT") == "1";
  episode.SetItem("ReportingEpiDur", reportsOneDay ? std::string_view("1") : netText);
}

[[gnu::cold, gnu::noinline]] void TraceNetDuration(const DataRecord& episode) {
  TraceDerived(episode, "EpiDur", episode.ItemText("EpiDur"),
               "the net duration: \"EpiDurValue\" less the critical care, rehabilitation and SPC "
               "days, never below 0")
      .Value("EpiDurValue", episode.ItemText("EpiDurValue"))
      .Value("CRITICALCAREDAYS", episode.ItemText("CRITICALCAREDAYS"))
      .Value("REHABILITATIONDAYS", episode.ItemText("REHABILITATIONDAYS"))
      .Value("SPCDAYS", episode.ItemText("SPCDAYS"));
  if (const Values* durations = episode.FindArray("EpiDurArray")) {
    TraceDerived(episode, "ReportingEpiDur", episode.ItemText("ReportingEpiDur"),
                 "at least 1 for an ordinary admission (\"CLASSPAT\" 1)")
        .List("EpiDurArray", *durations);
  }
}

// Why an episode gets the error HRG.
[[gnu::cold, gnu::noinline]] void TraceEpisodeFailure(const DataRecord& episode, bool prepared,
                                                      bool unbundled) {
  TraceEvent& event = episode.trace->Event(episode, "Group", "the episode did not group");
  if (!prepared) event.Value("PrepareEpisode", "failed");
  if (!unbundled) event.Value("UnbundledGrouper", "an unbundled \"UZ01Z\"");
  ListNewErrors(event, episode, 0);
  event.Outcome("HRG \"UZ01Z\", flag \"U\"");
}

}  // namespace

APCProcessor::APCProcessor()
    : IModeProcessor(
          {.name = "APC",
           .description = "Admitted Patient Care (APC)",
           .maxEpisodes = 87,
           .hideSpellOutput = false,
           .inputEpisodeFields = {"Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST",
                                  "DISMETH", "EpiDur", "MAINSPEF", "NEOCARE", "TRETSPEF",
                                  "Diagnosis", "Procedure", "CRITICALCAREDAYS",
                                  "REHABILITATIONDAYS", "SPCDAYS"},
           .outputSpellFields = {"HRG", "GroupingMethodFlag", "DGVP", "PDiag", "SDiag", "EpiCount",
                                 "EpiDur", "SpellReportingEpiDur", "SpellTrimpoint",
                                 "SpellExcessBeddays", "CRITICALCAREDAYS", "PBC", "UnbundledHRG",
                                 "SpellSSC", "BP"},
           .outputEpisodeFields = {"HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur",
                                   "ReportingEpiDur", "Trimpoint", "ExcessBeddays",
                                   "SpellReportFlag", "UnbundledHRG", "SSC"}}) {}

void APCProcessor::ResetComponents() {
  validator_.reset();
  consistencyChecker_.reset();
  qualifiers_ = QualifierLists{};
  codeDeleteLogic_ = CodeDeleteLogic{};
  combinationLogic_ = CombinationLogic{};
  unbundledGrouper_ = UnbundledGrouper{};
  spcGrouper_ = SPCGrouper{};
  burnLogic_ = BurnLogic{};
  multipleTraumaGrouper_ = MultipleTraumaGrouper{};
  procedureGrouper_ = ProcedureGrouper{};
  exceptionGrouper_ = ExceptionGrouper{};
  diagnosisGrouper_ = DiagnosisGrouper{};
  episodePbcGrouper_ = PBCGrouper{};
  spellGrouper_ = SpellGrouper{};
  spellPbcGrouper_ = PBCGrouper{};
  trimpointCalculator_ = TrimpointCalculator{};
}

void APCProcessor::CreateValidation(const ReferenceData& referenceData) {
  // A validation list missing from the reference data leaves its check out.
  validator_ = std::make_unique<EpisodeValidator>(referenceData.validationLists);
  validator_->AddChecks(kEpisodeChecks);
  consistencyChecker_ = std::make_unique<SpellConsistencyChecker>(
      std::vector<std::string>{"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"});
}

bool APCProcessor::Build(ReferenceResolver& resolver) {
  ResetComponents();
  CreateValidation(resolver.data());
  if (!qualifiers_.Build(resolver)) return false;
  if (!codeDeleteLogic_.Build(resolver)) return false;
  if (!combinationLogic_.Build(codeDeleteLogic_, qualifiers_, resolver)) return false;
  if (!unbundledGrouper_.Build(qualifiers_, codeDeleteLogic_, resolver)) return false;
  if (!spcGrouper_.Build(qualifiers_, resolver)) return false;
  if (!burnLogic_.Build(qualifiers_, resolver)) return false;
  if (!multipleTraumaGrouper_.Build(qualifiers_, resolver)) return false;
  if (!procedureGrouper_.Build(qualifiers_, resolver)) return false;
  if (!exceptionGrouper_.Build(qualifiers_, resolver)) return false;
  if (!diagnosisGrouper_.Build(qualifiers_, resolver)) return false;
  if (!episodePbcGrouper_.Build(qualifiers_, resolver)) return false;
  if (!spellGrouper_.Build(resolver)) return false;
  if (!spellPbcGrouper_.Build(qualifiers_, resolver)) return false;
  return trimpointCalculator_.Build(resolver);
}

bool APCProcessor::Group(SpellRecord& spell) const {
  bool episodesGrouped = true;
  for (DataRecord& episode : spell.episodes) {
    if (!GroupEpisode(episode)) episodesGrouped = false;
  }
  if (spell.episodes.size() == 1) {
    GroupSingleEpisodeSpell(spell);
  } else {
    GroupPooledSpell(spell, episodesGrouped);
  }
  return true;
}

bool APCProcessor::GroupEpisode(DataRecord& episode) const {
  const bool prepared = PrepareEpisode(episode);
  episode.SetItem("SpellReportFlag", "0");
  KeepOriginalProcedures(episode);
  DeriveNetDuration(episode);
  if (episode.trace != nullptr) [[unlikely]] {
    TraceNetDuration(episode);
  }
  const bool unbundled = RunEpisodeChain(episode);
  episode.success = prepared && unbundled && episode.errors.empty();
  if (!episode.success) {
    episode.SetItem("HRG", kErrorHrg);
    episode.SetItem("GroupingMethodFlag", "U");
    if (episode.trace != nullptr) [[unlikely]] {
      TraceEpisodeFailure(episode, prepared, unbundled);
    }
  }
  trimpointCalculator_.Apply(episode, false);
  return episode.success;
}

bool APCProcessor::PrepareEpisode(DataRecord& episode) const {
  TraceStep step(episode, "PrepareEpisode", "the Id and primary diagnosis, then validation");
  if (!validator_) return false;
  bool prepared = true;
  const std::string* id = episode.FindItem("Id");
  if (id == nullptr || id->empty()) {
    episode.AddError(ErrorEntry::Value("Id", "", ErrorCode::kBlank));
    prepared = false;
  }
  Values& diagnoses = episode.Array("Diagnosis");
  if (!diagnoses.empty() && !diagnoses.front().empty()) {
    UpperCaseAscii(diagnoses);
  } else {
    episode.AddError(ErrorEntry::Indexed("Diagnosis", "", 0, ErrorCode::kBlank));
    prepared = false;
  }
  UpperCaseAscii(episode.Array("Procedure"));
  const bool valid = validator_->Validate(episode);
  if (step) {
    ListNewErrors(step.event(), episode, 0);
    step->Outcome(valid && prepared ? "prepared" : "failed: the episode cannot be grouped");
  }
  return valid && prepared;
}

bool APCProcessor::RunEpisodeChain(DataRecord& episode) const {
  AssignDiagnosisCC(episode);
  combinationLogic_.ApplyCombinations(episode);
  const bool unbundled = unbundledGrouper_.Apply(episode);
  spcGrouper_.Apply(episode);
  multipleTraumaGrouper_.Apply(episode);
  burnLogic_.EvaluateBurn(episode);
  procedureGrouper_.Apply(episode);
  exceptionGrouper_.Apply(episode);
  diagnosisGrouper_.Apply(episode);
  SelectHRG(episode);
  episodePbcGrouper_.ApplyEpisode(episode);
  return unbundled;
}

}  // namespace veltra

#include "modes/apc/apc_processor.h"

#include <string>
#include <string_view>

#include "modes/apc/diagnosis_cc.h"
#include "modes/apc/select_hrg.h"
#include "util/text.h"

namespace veltra {
namespace {

// One check of the episode validator: the item, its validation list and its repairs.
struct EpisodeCheck {
  std::string_view item;
  std::string_view list;
  bool blankAllowed;
  std::string_view defaultValue;
  std::string_view flagItem;
};

constexpr EpisodeCheck kEpisodeChecks[] = {
    {"Age", "Age", false, "0", ""},
    {"SEX", "SEX", false, "", ""},
    {"ADMISORC", "ADMISORC", false, "", ""},
    {"ADMIMETH", "ADMIMETH", false, "", ""},
    {"DISDEST", "DISDEST", false, "", ""},
    {"DISMETH", "DISMETH", false, "", ""},
    {"MAINSPEF", "MAINSPEF", false, "", ""},
    {"TRETSPEF", "TRETSPEF", false, "", ""},
    {"NEOCARE", "NEOCARE", true, "", ""},
    {"Diagnosis", "ICD", true, "", ""},
    {"Procedure", "OPCS", true, "", ""},
    {"EpiDur", "EpiDur", false, "0", "EpiDurV"},
    {"CLASSPAT", "CLASSPAT", false, "", ""},
    {"CRITICALCAREDAYS", "EpiDur", true, "0", ""},
    {"REHABILITATIONDAYS", "EpiDur", true, "0", ""},
    {"SPCDAYS", "EpiDur", true, "0", ""},
    {"Id", "EPIORDER", true, "", ""},
};

const FieldList kOutputSpellFields = {
    "HRG", "GroupingMethodFlag", "DGVP", "PDiag", "SDiag", "EpiCount", "EpiDur",
    "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays", "CRITICALCAREDAYS", "PBC",
    "UnbundledHRG", "SpellSSC", "BP"};
const FieldList kOutputEpisodeFields = {
    "HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur", "ReportingEpiDur", "Trimpoint",
    "ExcessBeddays", "SpellReportFlag", "UnbundledHRG", "SSC"};
const FieldList kInputEpisodeFields = {
    "Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH", "EpiDur", "MAINSPEF",
    "NEOCARE", "TRETSPEF", "Diagnosis", "Procedure", "CRITICALCAREDAYS", "REHABILITATIONDAYS",
    "SPCDAYS"};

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

}  // namespace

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
  referenceData_ = nullptr;
  spellPbcGrouper_ = PBCGrouper{};
  trimpointCalculator_ = TrimpointCalculator{};
  outputSpellFields_.clear();
  outputEpisodeFields_.clear();
  inputSpellFields_.clear();
  inputEpisodeFields_.clear();
}

void APCProcessor::CreateValidation(const ReferenceData& referenceData) {
  // A validation list missing from the reference data leaves its check out.
  validator_ = std::make_unique<EpisodeValidator>(referenceData.validationLists);
  for (const EpisodeCheck& check : kEpisodeChecks) {
    validator_->AddCheck(check.item, check.list, check.blankAllowed, check.defaultValue, "",
                         check.flagItem);
  }
  consistencyChecker_ = std::make_unique<SpellConsistencyChecker>(
      std::vector<std::string>{"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"});
}

bool APCProcessor::Initialise(const ReferenceData& referenceData) {
  ClearInitialiseProblem();
  ResetComponents();
  CreateValidation(referenceData);
  if (!InitQualifierLists(qualifiers_, referenceData)) {
    return InitialiseFailed("the qualifier list \"Approach\" or \"Site\" is missing");
  }
  if (!codeDeleteLogic_.InitCodeDeleteLogic(referenceData)) {
    return InitialiseFailed("code deletion: the list \"Approach\" or \"Site\" is missing");
  }
  if (!combinationLogic_.InitCombinations(codeDeleteLogic_, qualifiers_, referenceData)) {
    return InitialiseFailed("combinations: a list or table they need is missing");
  }
  if (!unbundledGrouper_.Build(qualifiers_, codeDeleteLogic_, referenceData)) {
    return InitialiseFailed("unbundled HRGs: a stage or its code type is missing");
  }
  if (!spcGrouper_.Build(qualifiers_, codeDeleteLogic_, referenceData)) {
    return InitialiseFailed(
        "SPC HRGs: stage \"USPC1\"/\"TRETSPEF\" or \"USPC3\"/\"SPC\" is missing");
  }
  if (!burnLogic_.InitBurns(qualifiers_, referenceData)) {
    return InitialiseFailed("burns: \"Core7\"/\"Default\"/\"0\" or \"Core3\"/\"HRG6\" is missing");
  }
  if (!multipleTraumaGrouper_.Build(qualifiers_, referenceData)) {
    return InitialiseFailed(
        "multiple trauma: \"Core4\"/\"ICD\", \"Core4\"/\"OPCS\" or the list \"MTPH\" is missing");
  }
  if (!procedureGrouper_.Build(qualifiers_, referenceData)) {
    return InitialiseFailed("procedures: \"Core1\"/\"OPCS\" or the list \"ProcHier\" is missing");
  }
  if (!exceptionGrouper_.Build(qualifiers_, referenceData)) {
    return InitialiseFailed("global exceptions: \"Core5\"/\"Default\"/\"0\" is missing");
  }
  if (!diagnosisGrouper_.Build(qualifiers_, referenceData)) {
    return InitialiseFailed("diagnoses: \"Core1\"/\"ICD\" is missing");
  }
  if (!episodePbcGrouper_.Build(qualifiers_, referenceData)) {
    return InitialiseFailed("episode PBC: \"PBC1\"/\"ICD\" is missing");
  }
  if (!spellGrouper_.Build(referenceData)) {
    return InitialiseFailed("spells: the list \"ProcHier\", \"DiagHier\" or \"PNCO\" is missing");
  }
  referenceData_ = &referenceData;
  if (!spellPbcGrouper_.Build(qualifiers_, referenceData)) {
    return InitialiseFailed("spell PBC: \"PBC1\"/\"ICD\" is missing");
  }
  if (!trimpointCalculator_.Build(referenceData)) {
    return InitialiseFailed("trimpoints: the trimpoint table is missing");
  }
  outputSpellFields_ = kOutputSpellFields;
  outputEpisodeFields_ = kOutputEpisodeFields;
  inputSpellFields_.clear();
  inputEpisodeFields_ = kInputEpisodeFields;
  return true;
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
  const bool unbundled = RunEpisodeChain(episode);
  episode.success = prepared && unbundled && episode.errors.empty();
  if (!episode.success) {
    episode.SetItem("HRG", kErrorHrg);
    episode.SetItem("GroupingMethodFlag", "U");
  }
  trimpointCalculator_.Apply(episode, false);
  return episode.success;
}

bool APCProcessor::PrepareEpisode(DataRecord& episode) const {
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
  if (!validator_->Validate(episode)) return false;
  return prepared;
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

#include "modes/acc_processor.h"

#include <array>
#include <string_view>

#include "modes/mode_support.h"
#include "util/text.h"
#include "rules/trigger_search.h"

namespace veltra {
namespace {

// The day counts in the order "ACCDays" holds them.
constexpr std::array<std::string_view, 10> kDayCounts = {"BCSD", "ACSD", "BRSD", "ARSD",  "RSD",
                                                         "NSD",  "DSD",  "LSD",  "CCL2D", "CCL3D"};

void GatherDayCounts(DataRecord& episode) {
  Values& days = episode.Array("ACCDays");
  for (std::string_view name : kDayCounts) days.emplace_back(episode.ItemText(name));
}

// The period's length in days, both ends counted; -1 when its dates do not give one.
int32_t PeriodLength(const DataRecord& episode) {
  const std::string* start = episode.FindItem("CC_Start_Date");
  const std::string* discharge = episode.FindItem("CC_Discharge_Date");
  if (start == nullptr || discharge == nullptr || start->empty() || discharge->empty()) return -1;
  const int32_t difference = DayDifference(*start, *discharge);
  return difference < 0 ? -1 : WrapAdd(difference, 1);
}

void ApplyLengthAndFlag(DataRecord& episode) {
  const int32_t length = PeriodLength(episode);
  const int32_t careLevelDays =
      WrapAdd(ReadInt(episode.ItemText("CCL2D")), ReadInt(episode.ItemText("CCL3D")));
  const int32_t respiratoryDays =
      WrapAdd(ReadInt(episode.ItemText("BRSD")), ReadInt(episode.ItemText("ARSD")));
  if (length < 0 || careLevelDays > length || length < respiratoryDays ||
      careLevelDays < respiratoryDays) {
    episode.SetItem("Flag", "F");
  }
  episode.SetItem("Calc_CC_Days", Decimal(length));
}

}  // namespace

bool ACCProcessor::Initialise(const ReferenceData& referenceData) {
  ClearInitialiseProblem();
  unitTriggers_ = nullptr;
  qualifiers_.lists.clear();

  validator_.emplace(referenceData.validationLists);
  validator_->AddCheck("ACC_CCUF", "ACC_CCUF", false);
  validator_->AddCheck("BCSD", "ACCDays", true);
  validator_->AddCheck("ACSD", "ACCDays", true);
  validator_->AddCheck("BRSD", "ACCDays", true, "0");
  validator_->AddCheck("ARSD", "ACCDays", true, "0");
  validator_->AddCheck("RSD", "ACCDays", true);
  validator_->AddCheck("NSD", "ACCDays", true);
  validator_->AddCheck("DSD", "ACCDays", true);
  validator_->AddCheck("LSD", "ACCDays", true);
  validator_->AddCheck("CCL2D", "ACCDays", true, "0");
  validator_->AddCheck("CCL3D", "ACCDays", true, "0");

  std::string problem;
  if (!ResolveQualifierLists(qualifiers_, referenceData, problem)) {
    return InitialiseFailed(std::move(problem));
  }
  const CodeMap* unitTriggers = ResolveTriggerCodes(referenceData, "ACC1", "ACC_CCUF", problem);
  if (unitTriggers == nullptr) return InitialiseFailed(std::move(problem));
  unitTriggers_ = unitTriggers;

  outputSpellFields_.clear();
  outputEpisodeFields_ = {"HRG", "Calc_CC_Days", "Flag"};
  inputSpellFields_.clear();
  inputEpisodeFields_ = {"ACC_CCUF"};
  inputEpisodeFields_.insert(inputEpisodeFields_.end(), kDayCounts.begin(), kDayCounts.end());
  inputEpisodeFields_.insert(inputEpisodeFields_.end(), {"CC_Start_Date", "CC_Discharge_Date"});
  return true;
}

bool ACCProcessor::Group(SpellRecord& spell) const {
  bool allGrouped = true;
  for (DataRecord& episode : spell.episodes) {
    if (validator_) validator_->Validate(episode);
    GatherDayCounts(episode);
    AssignHrg(episode);
    ApplyLengthAndFlag(episode);
    if (episode.errors.empty()) {
      episode.success = true;
    } else {
      episode.SetItem("HRG", kErrorHrg);
      episode.success = false;
      allGrouped = false;
    }
  }
  spell.success = allGrouped;
  return true;
}

void ACCProcessor::AssignHrg(DataRecord& episode) const {
  if (unitTriggers_ == nullptr) return;
  const std::string* unit = episode.FindItem("ACC_CCUF");
  if (unit == nullptr) return;
  const TriggerMatch match =
      FindCodeTrigger(qualifiers_, episode, unitTriggers_, *unit, Dgvp::kPassedOver);
  if (!match) return;
  episode.SetItem("HRG", match.entry->hrg);
  const ErrorCode error = ReportedErrorCode(match.entry->errorCode, {ErrorCode::kUZ13});
  if (error != ErrorCode::kNone) {
    episode.AddError(ErrorEntry::Value("ACC_CCUF", episode.ItemText("ACC_CCUF"), error));
  }
}

}  // namespace veltra

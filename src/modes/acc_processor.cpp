#include "modes/acc_processor.h"

#include <array>
#include <string_view>

#include "rules/trigger_search.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

// The day counts in the order "ACCDays" holds them.
constexpr std::array<std::string_view, 10> kDayCounts = {"BCSD", "ACSD", "BRSD", "ARSD",  "RSD",
                                                         "NSD",  "DSD",  "LSD",  "CCL2D", "CCL3D"};

constexpr ItemCheck kChecks[] = {
    {.field = "ACC_CCUF", .list = "ACC_CCUF"},
    {.field = "BCSD", .list = "ACCDays", .blankAllowed = true},
    {.field = "ACSD", .list = "ACCDays", .blankAllowed = true},
    {.field = "BRSD", .list = "ACCDays", .blankAllowed = true, .defaultValue = "0"},
    {.field = "ARSD", .list = "ACCDays", .blankAllowed = true, .defaultValue = "0"},
    {.field = "RSD", .list = "ACCDays", .blankAllowed = true},
    {.field = "NSD", .list = "ACCDays", .blankAllowed = true},
    {.field = "DSD", .list = "ACCDays", .blankAllowed = true},
    {.field = "LSD", .list = "ACCDays", .blankAllowed = true},
    {.field = "CCL2D", .list = "ACCDays", .blankAllowed = true, .defaultValue = "0"},
    {.field = "CCL3D", .list = "ACCDays", .blankAllowed = true, .defaultValue = "0"},
};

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

// Why the day counts do not fit the period, or empty when they do.
[[gnu::cold, gnu::noinline]] std::string_view FlagReason(int32_t length, int32_t careLevelDays,
                                                         int32_t respiratoryDays) {
  if (length < 0) return "the dates give no period";
  if (careLevelDays > length) return "CCL2D + CCL3D exceed the period";
  if (length < respiratoryDays) return "BRSD + ARSD exceed the period";
  if (careLevelDays < respiratoryDays) return "CCL2D + CCL3D are below BRSD + ARSD";
  return {};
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
  if (episode.trace != nullptr) [[unlikely]] {
    TraceEvent& event = TraceDerived(episode, "Calc_CC_Days", episode.ItemText("Calc_CC_Days"),
                                     "the period's days, both dates counted; \"Flag\" \"F\" "
                                     "when the day counts do not fit it");
    event.Value("CC_Start_Date", episode.ItemText("CC_Start_Date"))
        .Value("CC_Discharge_Date", episode.ItemText("CC_Discharge_Date"))
        .Number("CareLevelDays", careLevelDays)
        .Number("RespiratoryDays", respiratoryDays);
    const std::string_view reason = FlagReason(length, careLevelDays, respiratoryDays);
    if (!reason.empty()) event.Value("Flag", "F").Value("Reason", reason);
  }
}

}  // namespace

ACCProcessor::ACCProcessor()
    : IModeProcessor(
          {.name = "ACC",
           .description = "Adult Critical Care (ACC)",
           .maxEpisodes = 1,
           .hideSpellOutput = true,
           .inputEpisodeFields = {"ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD",
                                  "LSD", "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date"},
           .outputEpisodeFields = {"HRG", "Calc_CC_Days", "Flag"}}) {}

bool ACCProcessor::Build(ReferenceResolver& resolver) {
  unitTriggers_ = nullptr;
  qualifiers_.lists.clear();
  validator_.emplace(resolver.data().validationLists);
  validator_->AddChecks(kChecks);
  if (!qualifiers_.Build(resolver)) return false;
  unitTriggers_ = resolver.Codes("ACC1", "ACC_CCUF");
  return unitTriggers_ != nullptr;
}

bool ACCProcessor::Group(SpellRecord& spell) const {
  bool allGrouped = true;
  for (DataRecord& episode : spell.episodes) {
    if (validator_) validator_->Validate(episode);
    GatherDayCounts(episode);
    if (episode.trace != nullptr) [[unlikely]] {
      TraceDerivedList(episode, "ACCDays", episode.Array("ACCDays"),
                       "the ten day counts, in the order of \"ACCDays\"");
    }
    AssignHrg(episode);
    ApplyLengthAndFlag(episode);
    if (episode.errors.empty()) {
      episode.success = true;
    } else {
      episode.SetItem("HRG", kErrorHrg);
      episode.success = false;
      allGrouped = false;
      if (episode.trace != nullptr) [[unlikely]] {
        ListNewErrors(episode.trace->Event(episode, "Group", "the period did not group"), episode,
                      0)
            .Outcome("HRG \"UZ01Z\"");
      }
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
  if (episode.trace != nullptr) [[unlikely]] {
    TraceDerived(episode, "HRG", match.entry->hrg, "the HRG of the unit function");
  }
  const ErrorCode error = ReportedErrorCode(match.entry->errorCode, {ErrorCode::kUZ13});
  if (error != ErrorCode::kNone) {
    episode.AddError(ErrorEntry::Value("ACC_CCUF", episode.ItemText("ACC_CCUF"), error));
  }
}

}  // namespace veltra

#include "modes/ncc_processor.h"

#include <charconv>

#include "modes/critical_care_day.h"
#include "rules/dominant_code.h"
#include "rules/trigger_search.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr int32_t kMaxWeightDigits = 3;

constexpr ItemCheck kChecks[] = {
    {.field = "DISMETH", .list = "DISMETH"},
    {.field = "Age_days", .list = "Age_days", .defaultValue = "0"},
    {.field = "CCAC", .list = "CCAC", .blankAllowed = true},
    {.field = "NCC_CCUF", .list = "NCC_CCUF"},
    {.field = "PerWtBand", .list = "PerWtBand", .errorField = "PerWt"},
    {.field = "GestLen", .list = "GestLen", .defaultValue = "0"},
};

// Digits with at most one point and at most three digits before and after it.
bool HasWeightForm(std::string_view text) {
  int32_t before = 0, after = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (++(point ? after : before) > kMaxWeightDigits) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<float> ReadWeight(std::string_view text) {
  float weight = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, weight, std::chars_format::fixed);
  if (error != std::errc() || stop != end) return std::nullopt;
  return weight;
}

void BandWeight(DataRecord& day) {
  const std::string* weight = day.FindItem("PerWt");
  if (weight == nullptr || day.HasItem("PerWtBand")) return;
  day.InsertItem("PerWtBand", WeightBand(*weight));
  if (day.trace != nullptr) [[unlikely]] {
    TraceDerived(day, "PerWtBand", day.ItemText("PerWtBand"),
                 "the weight band: 0001_2000 up to 2 kg, 2001_9999 above 2 and under 10 kg, else "
                 "the weight as given")
        .Value("PerWt", *weight);
  }
}

// "09": preterm by gestation and age, or a very low weight in the first days.
bool NeedsPretermCode(const DataRecord& day) {
  const int32_t age = ReadInt(day.ItemText("Age_days"));
  const int32_t gestation = ReadInt(day.ItemText("GestLen"));
  return gestation < 34 || (gestation == 34 && age < 8) || (gestation == 35 && age < 3) ||
         (age < 3 && day.ItemText("PerWtBand") == "0001_2000");
}

// "01": discharged by method "4" on this day, or unit function "13" with activity "03".
bool NeedsDischargeCode(const DataRecord& day, const Values& activity) {
  return (day.ItemText("CCDate") == day.ItemText("DISDATE") && day.ItemText("DISMETH") == "4") ||
         (day.ItemText("NCC_CCUF") == "13" && HoldsCode(activity, "03"));
}

// The codes a day gained before grouping, each with what made it gain it.
[[gnu::cold, gnu::noinline]] void TraceAddedCodes(const DataRecord& day, bool noActivity,
                                                  bool preterm, bool discharged) {
  TraceRecorder& trace = *day.trace;
  const Values& activity = *day.FindArray("CCAC");
  if (noActivity) {
    TraceDerivedList(day, "CCAC", activity, "a day without an activity code gets \"99\"");
  }
  TraceEvent& pretermEvent =
      trace.Event(day, "PretermCode",
                  "\"09\": gestation under 34 weeks, 34 and under 8 days old, 35 and under 3 "
                  "days old, or under 3 days old weighing at most 2 kg");
  pretermEvent.Value("GestLen", day.ItemText("GestLen"))
      .Value("Age_days", day.ItemText("Age_days"));
  pretermEvent.Value("PerWtBand", day.ItemText("PerWtBand"));
  pretermEvent.Outcome(preterm ? "added" : "not added");
  TraceEvent& dischargeEvent =
      trace.Event(day, "DischargeCode",
                  "\"01\": discharged with method \"4\" on this day, or unit function "
                  "\"13\" with activity \"03\"");
  dischargeEvent.Value("CCDate", day.ItemText("CCDate")).Value("DISDATE", day.ItemText("DISDATE"));
  dischargeEvent.Value("DISMETH", day.ItemText("DISMETH"))
      .Value("NCC_CCUF", day.ItemText("NCC_CCUF"));
  dischargeEvent.List("CCAC", activity).Outcome(discharged ? "added" : "not added");
}

}  // namespace

std::string WeightBand(std::string_view weight) {
  if (HasWeightForm(weight)) {
    if (const std::optional<float> value = ReadWeight(weight)) {
      if (*value > 0 && *value <= 2.0f) return "0001_2000";
      if (*value > 2.0f && *value < 10.0f) return "2001_9999";
    }
  }
  return std::string(weight);
}

NCCProcessor::NCCProcessor()
    : IModeProcessor({.name = "NCC",
                      .description = "Neonatal Critical Care (NCC)",
                      .maxEpisodes = 250,
                      .hideSpellOutput = true,
                      .inputEpisodeFields = {"CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH",
                                             "GestLen", "PerWt", "CCAC"},
                      .outputEpisodeFields = {"HRG"}}) {}

bool NCCProcessor::Build(ReferenceResolver& resolver) {
  hierarchy_ = nullptr;
  activityTriggers_ = nullptr;
  validator_.emplace(resolver.data().validationLists);
  validator_->AddChecks(kChecks);
  if (!qualifiers_.Build(resolver)) return false;
  const ListMap* hierarchy = resolver.List("NCCHier");
  if (hierarchy == nullptr) return false;
  const CodeMap* activityTriggers = resolver.Codes("NCC1", "CCAC");
  if (activityTriggers == nullptr) return false;
  hierarchy_ = hierarchy;
  activityTriggers_ = activityTriggers;
  return true;
}

bool NCCProcessor::Group(SpellRecord& spell) const {
  for (DataRecord& day : spell.episodes) {
    BandWeight(day);
    Values& activity = day.Array("CCAC");
    if (CheckDay(day)) {
      const bool noActivity = activity.empty();
      const bool preterm = NeedsPretermCode(day);
      const bool discharged = NeedsDischargeCode(day, activity);
      if (noActivity) activity.emplace_back("99");
      if (preterm) activity.emplace_back("09");
      if (discharged) activity.emplace_back("01");
      if (day.trace != nullptr) [[unlikely]] {
        TraceAddedCodes(day, noActivity, preterm, discharged);
      }
      AssignHrg(day);
    }
    if (day.errors.empty()) {
      day.success = true;
    } else {
      day.SetItem("HRG", kErrorHrg);
      day.SetItem("GroupingMethodFlag", "U");
      if (day.trace != nullptr) [[unlikely]] {
        ListNewErrors(day.trace->Event(day, "Group", "the day did not group"), day, 0)
            .Outcome("HRG \"UZ01Z\", flag \"U\"");
      }
    }
  }
  spell.success = spell.errors.empty();
  return true;
}

bool NCCProcessor::CheckDay(DataRecord& day) const {
  if (!validator_) return false;
  const bool datesValid = CheckDayDates(day);
  const bool itemsValid = validator_->Validate(day);
  return itemsValid && datesValid;
}

void NCCProcessor::AssignHrg(DataRecord& day) const {
  const Values& activity = day.Array("CCAC");
  if (!ready() || activity.empty()) return;
  const std::optional<DominantCode> dominant = FindDominantCode(activity, hierarchy_, -1);
  TraceStep step(day, "AssignHrg", "the HRG of the dominant activity code");
  if (step) {
    TraceDominantCode(day, "CCAC", activity, hierarchy_, dominant.has_value(),
                      dominant ? dominant->position : 0, dominant ? dominant->rank : 0);
  }
  if (!dominant) return;
  const std::string& code = activity[dominant->position];
  day.SetItem("DomCC", code);
  SetGateItems(day, "CCAC", dominant->position);
  const TriggerMatch match =
      FindCodeTrigger(qualifiers_, day, activityTriggers_, code, Dgvp::kPassedOver);
  if (!match) return;
  const TriggerEntry& entry = *match.entry;
  day.SetItem("HRG", entry.hrg);
  if (step) step->Value("HRG", entry.hrg).Outcome("set");
  if (entry.errorCode.empty()) return;
  const std::size_t errorsBefore = day.errors.size();
  const ErrorCode error = ReportedErrorCode(entry.errorCode, {ErrorCode::kUZ11, ErrorCode::kUZ21});
  if (error != ErrorCode::kNone) {
    day.AddError(
        ErrorEntry::Indexed("CCAC", code, static_cast<int32_t>(dominant->position), error));
  } else {
    day.SetItem("HRG_ERROR", entry.errorCode);
  }
  if (step) ListNewErrors(step->Value("HRG_ERROR", day.ItemText("HRG_ERROR")), day, errorsBefore);
}

}  // namespace veltra

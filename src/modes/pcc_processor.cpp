#include "modes/pcc_processor.h"

#include <algorithm>
#include <optional>
#include <string>

#include "modes/critical_care_day.h"
#include "rules/dominant_code.h"
#include "rules/trigger_search.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr int32_t kDaysRetaining13 = 7;
constexpr int32_t kLongStayDay = 91;

constexpr ItemCheck kChecks[] = {
    {.field = "PCC_CCUF", .list = "PCC_CCUF"},
    {.field = "CCAC", .list = "CCAC", .blankAllowed = true},
    {.field = "DISMETH", .list = "DISMETH"},
    {.field = "Diagnosis", .list = "ICD", .blankAllowed = true},
    {.field = "Procedure", .list = "OPCS", .blankAllowed = true},
};

// "13" stays on the first seven days of the spell that carry it and is blanked afterwards.
void LimitCode13(Values& codes, int32_t& daysRetaining13) {
  bool retained = false;
  for (std::string& code : codes) {
    if (code != "13") continue;
    if (daysRetaining13 < kDaysRetaining13) {
      retained = true;
    } else {
      code.clear();
    }
  }
  if (retained) ++daysRetaining13;
}

void FillEmptyActivity(Values& codes) {
  const bool anyCode = std::any_of(codes.begin(), codes.end(),
                                   [](const std::string& code) { return !code.empty(); });
  if (!anyCode) codes.emplace_back("99");
}

// A discharge method "4" belongs to the discharge day only; other days get "9".
void RestrictDischargeMethod(DataRecord& day) {
  std::string* method = day.FindItem("DISMETH");
  if (method != nullptr && *method == "4" && day.ItemText("CCDate") != day.ItemText("DISDATE")) {
    method->assign(1, '9');
  }
}

// What the three day rules may change, as it stood before them (kept only for a trace).
struct DayBefore {
  Values activity;
  int32_t daysRetaining13 = 0;
  std::string method;
  [[gnu::cold]] static DayBefore Of(const DataRecord& day, const Values& activity,
                                    int32_t daysRetaining13) {
    return {activity, daysRetaining13, std::string(day.ItemText("DISMETH"))};
  }
};

// What the three day rules did to the day: the seven-day limit of "13", the "99" of a day without
// activity and the discharge-day rule of "DISMETH".
[[gnu::cold, gnu::noinline]] void TraceDayRules(const DataRecord& day, const DayBefore& dayBefore,
                                                int32_t daysAfter) {
  const Values& before = dayBefore.activity;
  const int32_t daysBefore = dayBefore.daysRetaining13;
  const std::string_view methodBefore = dayBefore.method;
  const Values& activity = *day.FindArray("CCAC");
  TraceRecorder& trace = *day.trace;
  if (HoldsCode(before, "13")) {
    TraceEvent& event = trace.Event(day, "LimitCode13",
                                    "\"13\" stays on the first seven days of the spell that carry "
                                    "it");
    event.Number("DaysBefore", daysBefore).List("CCAC", activity);
    event.Outcome(daysAfter > daysBefore ? "kept: day " + Decimal(daysAfter) + " of 7"
                                         : std::string("blanked: seven days carried it already"));
  }
  if (activity.size() > before.size()) {
    TraceDerivedList(day, "CCAC", activity, "a day without an activity code gets \"99\"");
  }
  if (methodBefore == "4") {
    TraceEvent& event = trace.Event(day, "RestrictDischargeMethod",
                                    "\"DISMETH\" \"4\" stands only on the discharge date");
    event.Value("CCDate", day.ItemText("CCDate")).Value("DISDATE", day.ItemText("DISDATE"));
    event.Outcome(day.ItemText("DISMETH") == "4" ? "kept: the discharge date"
                                                 : "changed to \"9\": not the discharge date");
  }
}

// Where the day stands in a run of the long-stay rule.
[[gnu::cold, gnu::noinline]] TraceEvent& TraceLongStay(const DataRecord& day, std::string_view code,
                                                       std::string_view longStayCode, int32_t run) {
  TraceEvent& event =
      day.trace->Event(day, "LongStayRule",
                       "more than 90 days in a row on \"XB06Z\" with " + Quoted(code) +
                           " move the day to " + Quoted(longStayCode));
  event.Number("Run", run).Value("HRG", day.ItemText("HRG")).Value("DomCC", day.ItemText("DomCC"));
  return event.Outcome(run == 0             ? "the run ended"
                       : run < kLongStayDay ? "day " + Decimal(run) + " of the run"
                                            : "day " + Decimal(run) + " of the run: moved");
}

}  // namespace

PCCProcessor::PCCProcessor()
    : IModeProcessor({.name = "PCC",
                      .description = "Paediatric Critical Care (PCC)",
                      .maxEpisodes = 87,
                      .hideSpellOutput = true,
                      .inputEpisodeFields = {"CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC",
                                             "Procedure", "Diagnosis"},
                      .outputEpisodeFields = {"HRG"}}) {}

bool PCCProcessor::Build(ReferenceResolver& resolver) {
  hierarchy_ = nullptr;
  activityTriggers_ = nullptr;
  stemTriggers_ = nullptr;
  validator_.emplace(resolver.data().validationLists);
  validator_->AddChecks(kChecks);
  if (!qualifiers_.Build(resolver)) return false;
  const ListMap* hierarchy = resolver.List("PCCHier");
  if (hierarchy == nullptr) return false;
  const CodeMap* activityTriggers = resolver.Codes("PCC1", "CCAC");
  if (activityTriggers == nullptr) return false;
  const CodeMap* stemTriggers = resolver.Codes("PCC2", "HRG6");
  if (stemTriggers == nullptr) return false;
  hierarchy_ = hierarchy;
  activityTriggers_ = activityTriggers;
  stemTriggers_ = stemTriggers;
  return true;
}

bool PCCProcessor::Group(SpellRecord& spell) const {
  bool allGrouped = true;
  int32_t daysRetaining13 = 0;
  LongStayRuns runs;
  for (DataRecord& day : spell.episodes) {
    const bool checked = CheckDay(day);
    Values& activity = day.Array("CCAC");
    std::optional<DayBefore> before;
    if (day.trace != nullptr) [[unlikely]] {
      before = DayBefore::Of(day, activity, daysRetaining13);
    }
    LimitCode13(activity, daysRetaining13);
    FillEmptyActivity(activity);
    RestrictDischargeMethod(day);
    if (before) [[unlikely]] {
      TraceDayRules(day, *before, daysRetaining13);
    }
    if (checked && ready()) GroupDay(day, runs);
    if (day.errors.empty()) {
      day.success = true;
    } else {
      day.SetItem("HRG", kErrorHrg);
      allGrouped = false;
      if (day.trace != nullptr) [[unlikely]] {
        ListNewErrors(day.trace->Event(day, "Group", "the day did not group"), day, 0)
            .Outcome("HRG \"UZ01Z\"");
      }
    }
  }
  spell.success = allGrouped;
  return true;
}

bool PCCProcessor::CheckDay(DataRecord& day) const {
  if (!validator_) return false;
  const bool datesValid = CheckDayDates(day);
  UpperCaseAscii(day.Array("Diagnosis"));
  UpperCaseAscii(day.Array("Procedure"));
  const bool itemsValid = validator_->Validate(day);
  return itemsValid && datesValid;
}

void PCCProcessor::GroupDay(DataRecord& day, LongStayRuns& runs) const {
  const std::optional<std::size_t> dominant = FindDominant(day);
  if (!dominant) return;
  AssignHrg(day, *dominant);
  ApplyLongStayRule(day, "52", "57", runs.with52);
  ApplyLongStayRule(day, "53", "58", runs.with53);
}

void PCCProcessor::ApplyLongStayRule(DataRecord& day, std::string_view code,
                                     std::string_view longStayCode, int32_t& run) const {
  const int32_t runBefore = run;
  if (day.ItemText("HRG") == "XB06Z" && day.ItemText("DomCC") == code) {
    ++run;
  } else {
    run = 0;
  }
  TraceEvent* traced = nullptr;
  if (day.trace != nullptr && (run > 0 || runBefore > 0)) [[unlikely]] {
    traced = &TraceLongStay(day, code, longStayCode, run);
  }
  if (run < kLongStayDay) return;
  for (std::string& value : day.Array("CCAC")) {
    if (value == code) value.assign(longStayCode);
  }
  TraceScope moved(traced != nullptr ? day.trace : nullptr);
  if (const std::optional<std::size_t> dominant = FindDominant(day)) AssignHrg(day, *dominant);
  if (traced != nullptr) traced->Value("Regrouped", day.ItemText("HRG"));
}

std::optional<std::size_t> PCCProcessor::FindDominant(DataRecord& day) const {
  const Values& activity = day.Array("CCAC");
  const std::optional<DominantCode> dominant = FindDominantCode(activity, hierarchy_, 0);
  if (day.trace != nullptr) [[unlikely]] {
    TraceDominantCode(day, "CCAC", activity, hierarchy_, dominant.has_value(),
                      dominant ? dominant->position : 0, dominant ? dominant->rank : 0);
  }
  if (!dominant) return std::nullopt;
  day.SetItem("DomCC", activity[dominant->position]);
  return dominant->position;
}

void PCCProcessor::AssignHrg(DataRecord& day, std::size_t dominantPosition) const {
  SetGateItems(day, "Procedure", dominantPosition);
  const TriggerMatch match = FindCodeTrigger(qualifiers_, day, activityTriggers_,
                                             day.ItemText("DomCC"), Dgvp::kPassedOver);
  if (!match) return;
  const TriggerEntry& first = *match.entry;
  day.SetItem("HRG", first.hrg);
  if (!first.errorCode.empty()) day.SetItem("HRG_ERROR", first.errorCode);

  const std::string_view stem = std::string_view(first.hrg).substr(0, 4);
  const TriggerMatch refined =
      FindCodeTrigger(qualifiers_, day, stemTriggers_, stem, Dgvp::kPassedOver);
  if (refined) day.SetItem("HRG", refined.entry->hrg);
  if (day.trace != nullptr) [[unlikely]] {
    TraceDerived(day, "HRG", day.ItemText("HRG"),
                 "the HRG of the dominant activity, refined by its first four characters")
        .Value("First", first.hrg);
  }
}

}  // namespace veltra

#include "modes/pcc_processor.h"

#include <algorithm>

#include "modes/critical_care_day.h"
#include "rules/dominant_code.h"
#include "rules/trigger_search.h"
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
    LimitCode13(activity, daysRetaining13);
    FillEmptyActivity(activity);
    RestrictDischargeMethod(day);
    if (checked && ready()) GroupDay(day, runs);
    if (day.errors.empty()) {
      day.success = true;
    } else {
      day.SetItem("HRG", kErrorHrg);
      allGrouped = false;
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
  if (day.ItemText("HRG") == "XB06Z" && day.ItemText("DomCC") == code) {
    ++run;
  } else {
    run = 0;
  }
  if (run < kLongStayDay) return;
  for (std::string& value : day.Array("CCAC")) {
    if (value == code) value.assign(longStayCode);
  }
  if (const std::optional<std::size_t> dominant = FindDominant(day)) AssignHrg(day, *dominant);
}

std::optional<std::size_t> PCCProcessor::FindDominant(DataRecord& day) const {
  const Values& activity = day.Array("CCAC");
  const std::optional<DominantCode> dominant = FindDominantCode(activity, hierarchy_, 0);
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
}

}  // namespace veltra

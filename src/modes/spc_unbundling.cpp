#include "modes/spc_unbundling.h"

#include "modes/unbundling_walk.h"
#include "rules/trigger_search.h"

namespace veltra {
namespace {

const CodeMap* FindRequired(const ReferenceData& referenceData, std::string_view stage,
                            std::string_view codeType, std::string* missing) {
  const CodeMap* codes = referenceData.FindCodeMap(stage, codeType);
  if (codes == nullptr && missing != nullptr) {
    *missing = "trigger stage \"";
    missing->append(stage);
    *missing += "\" with code type \"";
    missing->append(codeType);
    *missing += '"';
  }
  return codes;
}

}  // namespace

bool SPCUnbundling::Build(const QualifierLists& qualifiers, const ReferenceData& referenceData,
                          const SPCPlan& plan, std::string* missing) {
  *this = SPCUnbundling{};
  qualifiers_ = &qualifiers;
  createsSpecialtyItem_ = plan.createsSpecialtyItem;
  specialty_ = FindRequired(referenceData, plan.specialtyStage, "TRETSPEF", missing);
  if (specialty_ == nullptr) return false;
  if (!plan.fallbackStage.empty()) {
    fallback_ = FindRequired(referenceData, plan.fallbackStage, plan.fallbackCodeType, missing);
    if (fallback_ == nullptr) return false;
    fallbackCode_ = plan.fallbackCode;
  }
  ready_ = true;
  return true;
}

bool SPCUnbundling::Apply(DataRecord& record) const {
  if (!ready_) return false;
  const std::string* specialty =
      createsSpecialtyItem_ ? &record.Item("TRETSPEF") : record.FindItem("TRETSPEF");
  bool matched = false;
  if (specialty != nullptr) AppendMatch(FindCode(specialty_, *specialty), record, matched);
  if (!matched && fallback_ != nullptr) {
    AppendMatch(FindCode(fallback_, fallbackCode_), record, matched);
  }
  return true;
}

bool SPCUnbundling::AppendMatch(const TriggerGroups* groups, DataRecord& record,
                                bool& matched) const {
  if (groups == nullptr) return false;
  TriggerMatch match;
  if (!FindTrigger(*qualifiers_, record, *groups, match, false)) return false;
  matched = true;
  if (match.entry->hrg == "UZ99") return true;
  std::string value(match.entry->hrg);
  value += '*';
  value += UnbundledDayCount(record, "SPCDAYS");
  record.Append("UnbundledHRG", value);
  return true;
}

}  // namespace veltra

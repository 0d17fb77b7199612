#include "rules/combination_logic.h"

#include "rules/rule_evaluator.h"
#include "rules/trigger_search.h"

namespace veltra {
namespace {

const TriggerEntry* FirstPassingEntry(const QualifierLists& qualifiers, DataRecord& record,
                                      const std::vector<TriggerEntry>& entries) {
  for (const TriggerEntry& entry : entries) {
    if (entry.rules == nullptr) continue;
    if (EvaluateRuleSet(qualifiers, record, entry.rules, Dgvp::kCounted)) return &entry;
  }
  return nullptr;
}

}  // namespace

bool CombinationLogic::Build(const CodeDeleteLogic& codeDeleteLogic,
                             const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  codeDeleteLogic_ = &codeDeleteLogic;
  qualifiers_ = &qualifiers;
  combinations_ = &resolver.data().combinations;
  site_ = resolver.List("Site");
  approach_ = resolver.List("Approach");
  enabled_ = site_ != nullptr && approach_ != nullptr;
  return enabled_;
}

bool CombinationLogic::ApplyCombinations(DataRecord& record) const {
  if (!enabled_) return false;
  Values& procedures = record.Array("Procedure");
  SetGateField(record, "Procedure");
  boost::dynamic_bitset<> marks;
  for (std::size_t index = 0; index < procedures.size(); ++index) {
    auto found = combinations_->find(procedures[index]);
    if (found == combinations_->end() || found->second.empty()) continue;
    SetGatePosition(record, index);
    const TriggerEntry* entry = FirstPassingEntry(*qualifiers_, record, found->second);
    if (entry == nullptr) continue;
    marks.clear();
    marks.resize(procedures.size());
    codeDeleteLogic_->MarkRuleCodes(index, entry->rules, procedures, marks, false);
    for (std::size_t marked = marks.find_first(); marked != marks.npos;
         marked = marks.find_next(marked)) {
      procedures[marked].clear();
    }
    procedures[index] = entry->hrg;
  }
  return true;
}

}  // namespace veltra

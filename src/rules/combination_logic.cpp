#include "rules/combination_logic.h"

#include "refdata/reference_files.h"
#include "rules/rule_evaluator.h"
#include "rules/trigger_search.h"
#include "trace/trace_step.h"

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

// The traced search of one code's entries: an "Entry" event for each entry tried, under the
// code's "Combination" event, with the events of its rules.
[[gnu::cold, gnu::noinline]] const TriggerEntry* TracedEntry(
    const QualifierLists& qualifiers, DataRecord& record, const std::vector<TriggerEntry>& entries,
    TraceEvent& event) {
  TraceRecorder& trace = *record.trace;
  TraceScope inside(&trace);
  for (const TriggerEntry& entry : entries) {
    TraceEvent& tried = trace.Event(record, "Entry",
                                    "combined code " + Quoted(entry.hrg) + ", rule set " +
                                        Quoted(trace.names().RuleSetName(entry.rules)));
    tried.Ref(kCombinationFile, trace.names().CombinationLine(&entry));
    if (entry.rules == nullptr) {
      tried.Outcome("passed over: no rule set");
      continue;
    }
    bool held = false;
    {
      TraceScope rules(&trace);
      held = EvaluateRuleSet(qualifiers, record, entry.rules, Dgvp::kCounted);
    }
    tried.Outcome(held ? "held" : "failed");
    if (!held) continue;
    event.Ref(kCombinationFile, trace.names().CombinationLine(&entry));
    return &entry;
  }
  event.Outcome("no entry held");
  return nullptr;
}

// What the passing entry changed: the code it replaced and the codes its rule set blanked.
[[gnu::cold, gnu::noinline]] void TraceCombined(TraceEvent& event, std::size_t index,
                                                const Values& before, const Values& after) {
  std::vector<std::string> blanked;
  for (std::size_t position = 0; position < after.size(); ++position) {
    if (position != index && after[position].empty() && !before[position].empty()) {
      blanked.push_back(AtIndex("Procedure", position) + " " + Quoted(before[position]));
    }
  }
  event.Value("Replaced", Quoted(before[index]) + " by " + Quoted(after[index]));
  if (!blanked.empty()) event.List("Blanked", std::move(blanked));
  event.Outcome("combined");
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
    TraceEvent* traced = nullptr;
    const TriggerEntry* entry = nullptr;
    if (record.trace != nullptr) [[unlikely]] {
      traced = &record.trace->Event(record, "Combination",
                                    AtIndex("Procedure", index) + " " + Quoted(procedures[index]) +
                                        " has combination entries");
      entry = TracedEntry(*qualifiers_, record, found->second, *traced);
    } else {
      entry = FirstPassingEntry(*qualifiers_, record, found->second);
    }
    if (entry == nullptr) continue;
    const Values before = traced != nullptr ? procedures : Values{};
    marks.clear();
    marks.resize(procedures.size());
    codeDeleteLogic_->MarkRuleCodes(index, entry->rules, procedures, marks, false);
    for (std::size_t marked = marks.find_first(); marked != marks.npos;
         marked = marks.find_next(marked)) {
      procedures[marked].clear();
    }
    procedures[index] = entry->hrg;
    if (traced != nullptr) TraceCombined(*traced, index, before, procedures);
  }
  return true;
}

}  // namespace veltra

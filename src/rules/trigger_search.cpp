#include "rules/trigger_search.h"

#include <charconv>

#include "refdata/reference_files.h"
#include "trace/trace_recorder.h"
#include "util/text.h"

namespace veltra {

namespace {

TriggerMatch Search(const QualifierLists& qualifiers, DataRecord& record,
                    const TriggerGroups& groups, Dgvp dgvp) {
  for (const TriggerGroup& group : groups) {
    if (!EvaluateRuleSet(qualifiers, record, group.gate, dgvp)) continue;
    for (const TriggerEntry& entry : group.entries) {
      if (EvaluateRuleSet(qualifiers, record, entry.rules, dgvp)) return {&group, &entry};
    }
  }
  return {};
}

// The search with a "FindTrigger" event, a "Gate" event for each group tried and an "Entry" event
// for each entry tried, each holding the events of its rules. `groups` is null for a code that
// the stage does not hold.
[[gnu::cold, gnu::noinline]] TriggerMatch TracedSearch(const QualifierLists& qualifiers,
                                                       DataRecord& record,
                                                       const TriggerGroups* groups,
                                                       const TriggerSource& source, Dgvp dgvp) {
  TraceRecorder& trace = *record.trace;
  ReferenceNames& names = trace.names();
  TraceEvent& search = trace.Event(record, "FindTrigger",
                                   "stage " + Quoted(source.stage) + ", code type " +
                                       Quoted(source.codeType) + ", code " + Quoted(source.code));
  for (std::string_view gate : {"GateTriggerField", "GateTriggerPos"}) {
    if (const std::string* value = record.FindItem(gate)) search.Value(gate, *value);
  }
  if (dgvp == Dgvp::kPassedOver) search.Value("DGVP", record.ItemText("DGVP"));
  if (groups == nullptr) {
    search.Outcome("code not in the stage");
    return {};
  }
  TraceScope inside(&trace);
  std::size_t groupNumber = 0;
  for (const TriggerGroup& group : *groups) {
    ++groupNumber;
    const int32_t groupLine = group.entries.empty() ? 0 : names.TriggerLine(group.entries.data());
    TraceEvent& gate = trace.Event(record, "Gate",
                                   "group " + Decimal(static_cast<int64_t>(groupNumber)) +
                                       ", gate rule set " + Quoted(names.RuleSetName(group.gate)));
    gate.Ref(kTriggersFile, groupLine);
    bool gateHeld = false;
    {
      TraceScope rules(&trace);
      gateHeld = EvaluateRuleSet(qualifiers, record, group.gate, dgvp);
    }
    gate.Outcome(gateHeld ? "held" : "failed");
    if (!gateHeld) continue;
    for (const TriggerEntry& entry : group.entries) {
      TraceEvent& tried = trace.Event(
          record, "Entry",
          "HRG " + Quoted(entry.hrg) + ", rule set " + Quoted(names.RuleSetName(entry.rules)));
      tried.Ref(kTriggersFile, names.TriggerLine(&entry));
      if (!entry.errorCode.empty()) tried.Value("ErrorCode", entry.errorCode);
      if (!entry.detail.empty()) tried.Value("Detail", entry.detail);
      bool held = false;
      {
        TraceScope rules(&trace);
        held = EvaluateRuleSet(qualifiers, record, entry.rules, dgvp);
      }
      tried.Outcome(held ? "held" : "failed");
      if (!held) continue;
      search.Ref(kTriggersFile, names.TriggerLine(&entry)).Value("HRG", entry.hrg);
      search.Outcome("matched");
      return {&group, &entry};
    }
  }
  search.Outcome("no match");
  return {};
}

[[gnu::cold, gnu::noinline]] TriggerMatch TracedCodeSearch(const QualifierLists& qualifiers,
                                                           DataRecord& record,
                                                           const CodeMap* codeMap,
                                                           std::string_view code, Dgvp dgvp) {
  TriggerSource source = record.trace->names().CodeMapSource(codeMap);
  source.code = code;
  return TracedSearch(qualifiers, record, FindCode(codeMap, code), source, dgvp);
}

}  // namespace

TriggerMatch FindTrigger(const QualifierLists& qualifiers, DataRecord& record,
                         const TriggerGroups& groups, Dgvp dgvp) {
  if (record.trace != nullptr) [[unlikely]] {
    return TracedSearch(qualifiers, record, &groups, record.trace->names().GroupsSource(&groups),
                        dgvp);
  }
  return Search(qualifiers, record, groups, dgvp);
}

TriggerMatch FindCodeTrigger(const QualifierLists& qualifiers, DataRecord& record,
                             const CodeMap* codeMap, std::string_view code, Dgvp dgvp) {
  if (record.trace != nullptr) [[unlikely]] {
    return TracedCodeSearch(qualifiers, record, codeMap, code, dgvp);
  }
  const TriggerGroups* groups = FindCode(codeMap, code);
  if (groups == nullptr) return {};
  return Search(qualifiers, record, *groups, dgvp);
}

void SetGateField(DataRecord& record, std::string_view field) {
  record.SetItem("GateTriggerField", field);
}

void SetGatePosition(DataRecord& record, std::size_t position) {
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof digits, position);
  record.SetItem("GateTriggerPos", std::string_view(digits, written.ptr - digits));
}

void SetGateItems(DataRecord& record, std::string_view field, std::size_t position) {
  SetGateField(record, field);
  SetGatePosition(record, position);
}

}  // namespace veltra

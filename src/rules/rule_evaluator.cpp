#include "rules/rule_evaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "refdata/reference_files.h"
#include "trace/trace_recorder.h"
#include "util/text.h"

namespace veltra {
namespace {

constexpr std::string_view kGateTriggerField = "GateTriggerField";
constexpr std::string_view kGateTriggerPos = "GateTriggerPos";
constexpr std::string_view kDgvp = "DGVP";

// A small set kept in place: the first few members need no allocation; only an unusually long
// chain or window spills into the heap.
template <typename T, std::size_t kInline = 16>
class SmallSet {
 public:
  bool Contains(const T& value) const {
    auto inlineEnd = inline_.begin() + std::min(size_, kInline);
    if (std::find(inline_.begin(), inlineEnd, value) != inlineEnd) return true;
    return std::find(overflow_.begin(), overflow_.end(), value) != overflow_.end();
  }
  // Adds a value known not to be a member yet.
  void Add(const T& value) {
    if (size_ < kInline) {
      inline_[size_] = value;
    } else {
      overflow_.push_back(value);
    }
    ++size_;
  }
  void Clear() {
    size_ = 0;
    overflow_.clear();
  }
  std::size_t size() const { return size_; }

 private:
  std::array<T, kInline> inline_{};
  std::size_t size_ = 0;
  std::vector<T> overflow_;
};

// What an evaluation reports as it goes: NoWitness (what grouping uses) does nothing, so the
// tests below compile to the plain walks; the traced evaluation passes a witness that writes the
// values into the rule's trace event.
struct NoWitness {
  void Absent() {}
  void Seen(std::string_view) {}
  void Found(std::string_view, int64_t, const ListMap*) {}
  void PassedOver(std::string_view) {}
  void Counted(std::string_view, int32_t) {}
  void Note(std::string_view, std::string_view) {}
  void Number(std::string_view, int64_t) {}
};

// The rule's item (single-valued) or items (multi-valued), by the slot resolved when it was loaded.
// A name of the other kind (or none the grouper knows) is looked up by name, as it may still be an
// item of the request.
const std::string* RuleItem(const DataRecord& record, const Rule& rule) {
  return rule.dataItemKind == FieldType::kSingle && rule.dataItemSlot >= 0
             ? record.FindItemAt(rule.dataItemSlot)
             : record.FindItem(rule.dataItem);
}

const Values* RuleValues(const DataRecord& record, const Rule& rule) {
  return rule.dataItemKind == FieldType::kMulti && rule.dataItemSlot >= 0
             ? record.FindArrayAt(rule.dataItemSlot)
             : record.FindArray(rule.dataItem);
}

const Values* RuleOldValues(const DataRecord& record, const Rule& rule) {
  return rule.oldItemSlot >= 0 ? record.FindArrayAt(rule.oldItemSlot)
                               : record.FindArray(rule.oldItem);
}

// Positions count from 1; the window is first <= p <= last.
template <typename Witness>
bool InWindow(const Values& values, int32_t first, int32_t last, const ListMap* list, Witness& w) {
  int64_t p = 0;
  for (const std::string& value : values) {
    ++p;
    if (p > last) return false;
    if (p < first) continue;
    w.Seen(value);
    if (InList(list, value)) {
      w.Found(value, p, list);
      return true;
    }
  }
  return false;
}

// As InWindow, but the first in-list value of the window does not count when it is the dominant
// procedure.
template <typename Witness>
bool InWindowExceptDgvp(const Values& values, int32_t first, int32_t last, const ListMap* list,
                        std::string_view dgvp, Witness& w) {
  bool firstSeen = false;
  int64_t p = 0;
  for (const std::string& value : values) {
    ++p;
    if (p > last) return false;
    if (p < first) continue;
    w.Seen(value);
    if (!InList(list, value)) continue;
    if (firstSeen || value != dgvp) {
      w.Found(value, p, list);
      return true;
    }
    firstSeen = true;
    w.PassedOver(value);
  }
  return false;
}

// The window test of DataItemInList on a multi-valued item.
template <typename Witness>
bool ArrayWindowTest(DataRecord& record, const Values& values, const Rule& rule, bool excludeDgvp,
                     Witness& w) {
  if (excludeDgvp && rule.dataItem.starts_with("Procedure")) {
    return InWindowExceptDgvp(values, rule.first, rule.last, rule.list, record.Item(kDgvp), w);
  }
  return InWindow(values, rule.first, rule.last, rule.list, w);
}

template <typename Witness>
bool DataItemInList(DataRecord& record, const Rule& rule, bool excludeDgvp, Witness& w) {
  if (rule.dataItemKind == FieldType::kSingle) {
    const std::string* value = RuleItem(record, rule);
    if (value == nullptr) {
      w.Absent();
      return false;
    }
    w.Seen(*value);
    if (!InList(rule.list, *value)) return false;
    w.Found(*value, 0, rule.list);
    return true;
  }
  if (rule.dataItemKind == FieldType::kMulti) {
    const Values* values = RuleValues(record, rule);
    if (values == nullptr) {
      w.Absent();
      return false;
    }
    return ArrayWindowTest(record, *values, rule, excludeDgvp, w);
  }
  w.Note("Item", "not a single- or multi-valued item");
  return false;
}

template <typename Witness>
bool AllDataItemInList(DataRecord& record, const Rule& rule, bool excludeDgvp, Witness& w) {
  if (rule.dataItemKind != FieldType::kMulti) return DataItemInList(record, rule, excludeDgvp, w);
  const Values* values = RuleValues(record, rule);
  if (values == nullptr) {
    w.Absent();
    return false;
  }
  if (ArrayWindowTest(record, *values, rule, excludeDgvp, w)) return true;
  const Values* oldValues = RuleOldValues(record, rule);
  w.Note("Then", rule.oldItem);
  return oldValues != nullptr && ArrayWindowTest(record, *oldValues, rule, excludeDgvp, w);
}

// A chain opens at a level-1 code; the qualifier codes (or empty values) that follow add their
// levels, each once; the rule holds when the chain has gathered `threshold` distinct levels. In
// the dominant-procedure variant a break keeps the levels gathered so far, and the dominant
// procedure is passed over once where it could open a chain.
template <typename Witness>
bool NestedChain(const QualifierLists& qualifiers, const Values& values, const Rule& rule,
                 const std::string* dgvp, Witness& w) {
  const std::size_t needed = static_cast<std::size_t>(static_cast<int64_t>(rule.threshold));
  SmallSet<int32_t> levels;
  bool open = false;
  bool passedOver = false;
  int64_t p = 0;
  for (const std::string& value : values) {
    ++p;
    if (p < rule.first) continue;
    if (p > rule.last) break;
    w.Seen(value);
    bool closedStep = !open;
    if (open) {
      int32_t level = 0;
      if (!qualifiers.IsQualifierOrEmpty(value)) {
        if (dgvp == nullptr) levels.Clear();
        open = false;
        closedStep = true;
      } else if (ListValue(rule.list, value, level) && level <= rule.threshold) {
        if (levels.Contains(level)) {
          levels.Clear();
          open = false;
          closedStep = true;
        } else {
          levels.Add(level);
        }
      }
    }
    if (closedStep) {
      if (dgvp != nullptr && !passedOver && value == *dgvp) {
        passedOver = true;
        w.PassedOver(value);
        continue;
      }
      int32_t level = 0;
      if (ListValue(rule.list, value, level) && level == 1) {
        if (!levels.Contains(1)) levels.Add(1);
        open = true;
      }
    }
    if (levels.size() >= needed) {
      w.Found(value, p, rule.list);
      w.Number("Levels", static_cast<int64_t>(levels.size()));
      return true;
    }
  }
  w.Number("Levels", static_cast<int64_t>(levels.size()));
  return false;
}

template <typename Witness>
bool NestedDataItemInList(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule,
                          bool excludeDgvp, Witness& w) {
  const Values* values = RuleValues(record, rule);
  if (values == nullptr) {
    w.Absent();
    return false;
  }
  const std::string* dgvp = excludeDgvp ? &record.Item(kDgvp) : nullptr;
  return NestedChain(qualifiers, *values, rule, dgvp, w);
}

// The list values of the in-list codes of the window, summed with 32-bit wrapping; with
// `distinct` each code text counts once.
template <typename Witness>
bool SumValues(DataRecord& record, const Rule& rule, bool distinct, Witness& w) {
  const Values* values = RuleValues(record, rule);
  if (values == nullptr) {
    w.Absent();
    return false;
  }
  SmallSet<std::string_view> counted;
  int32_t sum = 0;
  int64_t p = 0;
  for (const std::string& value : *values) {
    ++p;
    if (p > rule.last) break;
    int32_t amount = 0;
    if (p < rule.first || !ListValue(rule.list, value, amount)) continue;
    if (distinct) {
      if (counted.Contains(value)) continue;
      counted.Add(value);
    }
    w.Counted(value, amount);
    sum = WrapAdd(sum, amount);
  }
  w.Number("Sum", sum);
  return sum >= rule.threshold;
}

// The gate position of a gate rule: the values after the triggering one are examined. Null when
// the gate does not name the rule's item or its position is not a number.
template <typename Witness>
const Values* GateValues(DataRecord& record, const Rule& rule, int64_t& position, Witness& w) {
  if (rule.dataItemKind != FieldType::kMulti) {
    w.Note("Item", "not a multi-valued item");
    return nullptr;
  }
  const Values* values = RuleValues(record, rule);
  if (values == nullptr) {
    w.Absent();
    return nullptr;
  }
  const std::string& field = record.Item(kGateTriggerField);
  w.Note("GateTriggerField", field);
  if (field != rule.dataItem) return nullptr;
  const std::string& gatePosition = record.Item(kGateTriggerPos);
  w.Note("GateTriggerPos", gatePosition);
  std::optional<int32_t> parsed = ParseLeadingInt(gatePosition);
  if (!parsed) return nullptr;
  position = *parsed;
  return values;
}

template <typename Witness>
bool NextDataItemInList(DataRecord& record, const Rule& rule, Witness& w) {
  int64_t position = 0;
  const Values* values = GateValues(record, rule, position, w);
  if (values == nullptr) return false;
  const int64_t next = position + 1;
  if (next < 0 || next >= static_cast<int64_t>(values->size())) return false;
  const std::string& value = (*values)[static_cast<std::size_t>(next)];
  w.Seen(value);
  if (!InList(rule.list, value)) return false;
  w.Found(value, next + 1, rule.list);
  return true;
}

// Only the run of qualifier codes (or empty values) directly after the triggering value counts.
template <typename Witness>
bool RelDataItemInList(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule,
                       Witness& w) {
  int64_t position = 0;
  const Values* values = GateValues(record, rule, position, w);
  if (values == nullptr) return false;
  const int64_t size = static_cast<int64_t>(values->size());
  for (int64_t index = std::max<int64_t>(position + 1, 0); index < size; ++index) {
    const std::string& value = (*values)[static_cast<std::size_t>(index)];
    w.Seen(value);
    if (!qualifiers.IsQualifierOrEmpty(value)) return false;
    if (InList(rule.list, value)) {
      w.Found(value, index + 1, rule.list);
      return true;
    }
  }
  return false;
}

template <typename Witness>
bool EvaluateRuleWith(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule,
                      Dgvp dgvp, Witness& w) {
  const bool excludeDgvp = dgvp == Dgvp::kPassedOver;
  switch (rule.type) {
    case RuleType::kDataItemInList:
      return DataItemInList(record, rule, excludeDgvp, w);
    case RuleType::kNestedDataItemInList:
      return NestedDataItemInList(qualifiers, record, rule, excludeDgvp, w);
    case RuleType::kTrue:
      return true;
    case RuleType::kSumListValues:
      return SumValues(record, rule, false, w);
    case RuleType::kSumDistinctValues:
      return SumValues(record, rule, true, w);
    case RuleType::kRelDataItemInList:
      return RelDataItemInList(qualifiers, record, rule, w);
    case RuleType::kAllDataItemInList:
      return AllDataItemInList(record, rule, excludeDgvp, w);
    case RuleType::kNextDataItemInList:
      return NextDataItemInList(record, rule, w);
    case RuleType::kDGVPInList:
    case RuleType::kNestedDGVPInList:
      w.Note("Type", "has no test: never holds");
      return false;
  }
  return false;
}

// The witness of a traced evaluation: what the rule saw goes into its trace event.
class RuleWitness {
 public:
  RuleWitness(TraceEvent& event, ReferenceNames& names) : event_(event), names_(names) {}

  void Absent() { event_.Value("Item", "absent"); }
  void Seen(std::string_view value) { seen_.emplace_back(value); }
  void Found(std::string_view value, int64_t position, const ListMap* list) {
    found_ = true;
    foundValue_ = value;
    position_ = position;
    foundLine_ = names_.ListLine(list, value);
  }
  void PassedOver(std::string_view value) { event_.Value("PassedOver", value); }
  void Counted(std::string_view value, int32_t amount) {
    counted_.push_back(std::string(value) + "=" + Decimal(amount));
  }
  void Note(std::string_view name, std::string_view text) {
    if (name == "Then") {
      // The window of "<item>Old" follows: what was seen so far belongs to the item itself.
      event_.List("Seen", std::move(seen_));
      seen_.clear();
      seenName_ = "SeenOld";
    }
    event_.Value(name, text);
  }
  void Number(std::string_view name, int64_t number) { event_.Number(name, number); }

  void Finish() {
    if (!seen_.empty() || seenName_ != "Seen") event_.List(seenName_, std::move(seen_));
    if (!counted_.empty()) event_.List("Counted", std::move(counted_));
    if (found_) {
      event_.Value("Found", foundValue_);
      if (position_ > 0) event_.Number("Position", position_);
      event_.Ref(kListsFile, foundLine_);
    }
  }

 private:
  TraceEvent& event_;
  ReferenceNames& names_;
  std::vector<std::string> seen_;
  std::string_view seenName_ = "Seen";
  std::vector<std::string> counted_;
  bool found_ = false;
  std::string foundValue_;
  int64_t position_ = 0;
  int32_t foundLine_ = 0;
};

bool UsesWindow(RuleType type) {
  return type == RuleType::kDataItemInList || type == RuleType::kNestedDataItemInList ||
         type == RuleType::kSumListValues || type == RuleType::kSumDistinctValues ||
         type == RuleType::kAllDataItemInList;
}

bool UsesThreshold(RuleType type) {
  return type == RuleType::kNestedDataItemInList || type == RuleType::kSumListValues ||
         type == RuleType::kSumDistinctValues;
}

// The rule as its definition row states it, in the event's text and values.
[[gnu::cold, gnu::noinline]] void DescribeRule(TraceEvent& event, const Rule& rule,
                                               ReferenceNames& names) {
  const std::string_view type = RuleTypeName(rule.type);
  const std::string_view list = names.ListName(rule.list);
  event.what = std::string(type) + " " + Quoted(rule.dataItem);
  if (UsesWindow(rule.type) && rule.dataItemKind == FieldType::kMulti) {
    event.what += ' ';
    event.what += Decimal(rule.first);
    event.what += '-';
    event.what += Decimal(rule.last);
  }
  if (rule.list != nullptr) event.what += " in " + Quoted(list);
  if (UsesThreshold(rule.type)) event.what += ", threshold " + Decimal(rule.threshold);
  event.Ref(kRuleDefsFile, rule.line);
}

// EvaluateRuleSet with a "Rule" event for each rule it evaluates: what it saw and whether it held.
[[gnu::cold, gnu::noinline]] bool TracedRuleSet(const QualifierLists& qualifiers,
                                                DataRecord& record, const RuleSet* ruleSet,
                                                Dgvp dgvp) {
  TraceRecorder& trace = *record.trace;
  if (ruleSet == nullptr) {
    trace.Event(record, "EvaluateRuleSet", "no rule set").Outcome("failed");
    return false;
  }
  for (const Rule& rule : *ruleSet) {
    if (rule.type == RuleType::kTrue) continue;
    TraceEvent& event = trace.Event(record, "Rule");
    DescribeRule(event, rule, trace.names());
    if (dgvp == Dgvp::kPassedOver && rule.dataItem.starts_with("Procedure")) {
      event.Value("DGVP", "passed over");
    }
    RuleWitness witness(event, trace.names());
    const bool held = EvaluateRuleWith(qualifiers, record, rule, dgvp, witness);
    witness.Finish();
    event.Outcome(held ? "held" : "failed");
    if (!held) return false;
  }
  return true;
}

}  // namespace

bool EvaluateRule(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule,
                  Dgvp dgvp) {
  NoWitness w;
  return EvaluateRuleWith(qualifiers, record, rule, dgvp, w);
}

bool EvaluateRuleSet(const QualifierLists& qualifiers, DataRecord& record, const RuleSet* ruleSet,
                     Dgvp dgvp) {
  if (record.trace != nullptr) [[unlikely]] {
    return TracedRuleSet(qualifiers, record, ruleSet, dgvp);
  }
  if (ruleSet == nullptr) return false;
  NoWitness w;
  for (const Rule& rule : *ruleSet) {
    if (rule.type == RuleType::kTrue) continue;
    if (!EvaluateRuleWith(qualifiers, record, rule, dgvp, w)) return false;
  }
  return true;
}

}  // namespace veltra

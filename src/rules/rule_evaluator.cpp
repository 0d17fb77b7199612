#include "rules/rule_evaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

// Positions count from 1; the window is first <= p <= last.
bool InWindow(const Values& values, int32_t first, int32_t last, const ListMap* list) {
  int64_t p = 0;
  for (const std::string& value : values) {
    ++p;
    if (p > last) return false;
    if (p >= first && InList(list, value)) return true;
  }
  return false;
}

// As InWindow, but the first in-list value of the window does not count when it is the dominant
// procedure.
bool InWindowExceptDgvp(const Values& values, int32_t first, int32_t last, const ListMap* list,
                        std::string_view dgvp) {
  bool firstSeen = false;
  int64_t p = 0;
  for (const std::string& value : values) {
    ++p;
    if (p > last) return false;
    if (p < first || !InList(list, value)) continue;
    if (firstSeen || value != dgvp) return true;
    firstSeen = true;
  }
  return false;
}

// The window test of DataItemInList on a multi-valued item.
bool ArrayWindowTest(DataRecord& record, const Values& values, const Rule& rule, bool excludeDgvp) {
  if (excludeDgvp && rule.dataItem.starts_with("Procedure")) {
    return InWindowExceptDgvp(values, rule.first, rule.last, rule.list, record.Item(kDgvp));
  }
  return InWindow(values, rule.first, rule.last, rule.list);
}

bool DataItemInList(DataRecord& record, const Rule& rule, bool excludeDgvp) {
  if (rule.dataItemKind == FieldType::kSingle) {
    const std::string* value = record.FindItem(rule.dataItem);
    return value != nullptr && InList(rule.list, *value);
  }
  if (rule.dataItemKind == FieldType::kMulti) {
    const Values* values = record.FindArray(rule.dataItem);
    return values != nullptr && ArrayWindowTest(record, *values, rule, excludeDgvp);
  }
  return false;
}

bool AllDataItemInList(DataRecord& record, const Rule& rule, bool excludeDgvp) {
  if (rule.dataItemKind != FieldType::kMulti) return DataItemInList(record, rule, excludeDgvp);
  const Values* values = record.FindArray(rule.dataItem);
  if (values == nullptr) return false;
  if (ArrayWindowTest(record, *values, rule, excludeDgvp)) return true;
  const Values* oldValues = record.FindArray(rule.oldItem);
  return oldValues != nullptr && ArrayWindowTest(record, *oldValues, rule, excludeDgvp);
}

// A chain opens at a level-1 code; the qualifier codes (or empty values) that follow add their
// levels, each once; the rule holds when the chain has gathered `threshold` distinct levels. In
// the dominant-procedure variant a break keeps the levels gathered so far, and the dominant
// procedure is passed over once where it could open a chain.
bool NestedChain(const QualifierLists& qualifiers, const Values& values, const Rule& rule,
                 const std::string* dgvp) {
  const std::size_t needed = static_cast<std::size_t>(static_cast<int64_t>(rule.threshold));
  SmallSet<int32_t> levels;
  bool open = false;
  bool passedOver = false;
  int64_t p = 0;
  for (const std::string& value : values) {
    ++p;
    if (p < rule.first) continue;
    if (p > rule.last) return false;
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
        continue;
      }
      int32_t level = 0;
      if (ListValue(rule.list, value, level) && level == 1) {
        if (!levels.Contains(1)) levels.Add(1);
        open = true;
      }
    }
    if (levels.size() >= needed) return true;
  }
  return false;
}

bool NestedDataItemInList(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule,
                          bool excludeDgvp) {
  const Values* values = record.FindArray(rule.dataItem);
  if (values == nullptr) return false;
  const std::string* dgvp = excludeDgvp ? &record.Item(kDgvp) : nullptr;
  return NestedChain(qualifiers, *values, rule, dgvp);
}

// The list values of the in-list codes of the window, summed with 32-bit wrapping; with
// `distinct` each code text counts once.
bool SumValues(DataRecord& record, const Rule& rule, bool distinct) {
  const Values* values = record.FindArray(rule.dataItem);
  if (values == nullptr) return false;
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
    sum = WrapAdd(sum, amount);
  }
  return sum >= rule.threshold;
}

// The gate position of a gate rule: the values after the triggering one are examined. Null when
// the gate does not name the rule's item or its position is not a number.
const Values* GateValues(DataRecord& record, const Rule& rule, int64_t& position) {
  if (rule.dataItemKind != FieldType::kMulti) return nullptr;
  const Values* values = record.FindArray(rule.dataItem);
  if (values == nullptr) return nullptr;
  if (record.Item(kGateTriggerField) != rule.dataItem) return nullptr;
  std::optional<int32_t> parsed = ParseLeadingInt(record.Item(kGateTriggerPos));
  if (!parsed) return nullptr;
  position = *parsed;
  return values;
}

bool NextDataItemInList(DataRecord& record, const Rule& rule) {
  int64_t position = 0;
  const Values* values = GateValues(record, rule, position);
  if (values == nullptr) return false;
  const int64_t next = position + 1;
  return next >= 0 && next < static_cast<int64_t>(values->size()) &&
         InList(rule.list, (*values)[static_cast<std::size_t>(next)]);
}

// Only the run of qualifier codes (or empty values) directly after the triggering value counts.
bool RelDataItemInList(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule) {
  int64_t position = 0;
  const Values* values = GateValues(record, rule, position);
  if (values == nullptr) return false;
  const int64_t size = static_cast<int64_t>(values->size());
  for (int64_t index = std::max<int64_t>(position + 1, 0); index < size; ++index) {
    const std::string& value = (*values)[static_cast<std::size_t>(index)];
    if (!qualifiers.IsQualifierOrEmpty(value)) return false;
    if (InList(rule.list, value)) return true;
  }
  return false;
}

}  // namespace

bool EvaluateRule(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule,
                  Dgvp dgvp) {
  const bool excludeDgvp = dgvp == Dgvp::kPassedOver;
  switch (rule.type) {
    case RuleType::kDataItemInList:
      return DataItemInList(record, rule, excludeDgvp);
    case RuleType::kNestedDataItemInList:
      return NestedDataItemInList(qualifiers, record, rule, excludeDgvp);
    case RuleType::kTrue:
      return true;
    case RuleType::kSumListValues:
      return SumValues(record, rule, false);
    case RuleType::kSumDistinctValues:
      return SumValues(record, rule, true);
    case RuleType::kRelDataItemInList:
      return RelDataItemInList(qualifiers, record, rule);
    case RuleType::kAllDataItemInList:
      return AllDataItemInList(record, rule, excludeDgvp);
    case RuleType::kNextDataItemInList:
      return NextDataItemInList(record, rule);
    case RuleType::kDGVPInList:
    case RuleType::kNestedDGVPInList:
      return false;
  }
  return false;
}

bool EvaluateRuleSet(const QualifierLists& qualifiers, DataRecord& record, const RuleSet* ruleSet,
                     Dgvp dgvp) {
  if (ruleSet == nullptr) return false;
  for (const Rule& rule : *ruleSet) {
    if (rule.type == RuleType::kTrue) continue;
    if (!EvaluateRule(qualifiers, record, rule, dgvp)) return false;
  }
  return true;
}

}  // namespace veltra

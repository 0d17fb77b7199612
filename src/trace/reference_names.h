// What a trace says about a reference entry it meets by address: the name of a list, a validation
// list or a rule set, the stage and code type of a code map, the stage, code type and code of a
// list of trigger groups, and the line of a list code or of a trigger or combination entry. The
// tables keep no names for what they point at, so each name is found by a walk over its table the
// first time it is asked for and kept for the life of this object (one trace). Not thread-safe:
// one per trace. Requires: the reference data outlives it.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <string_view>

#include "refdata/reference_data.h"

namespace veltra {

struct TriggerSource {
  std::string_view stage;
  std::string_view codeType;
  std::string_view code;  // empty for a code map
};

class ReferenceNames {
 public:
  explicit ReferenceNames(const ReferenceData& data) : data_(data) {}
  ReferenceNames(const ReferenceNames&) = delete;
  ReferenceNames& operator=(const ReferenceNames&) = delete;

  // Empty when the entry is not one of the tables' own (a table built by hand).
  [[gnu::cold]] std::string_view ListName(const ListMap* list);
  [[gnu::cold]] std::string_view ValidationListName(const ValidationList* list);
  [[gnu::cold]] std::string_view RuleSetName(const RuleSet* ruleSet);
  [[gnu::cold]] TriggerSource CodeMapSource(const CodeMap* codes);
  [[gnu::cold]] TriggerSource GroupsSource(const TriggerGroups* groups);

  // 0 when not known.
  [[gnu::cold]] int32_t ListLine(const ListMap* list, std::string_view code);
  int32_t TriggerLine(const TriggerEntry* entry) const { return data_.lines.triggers.Of(entry); }
  int32_t CombinationLine(const TriggerEntry* entry) const {
    return data_.lines.combinations.Of(entry);
  }
  // The line of a rule set's first rule; 0 for an empty or unknown one.
  static int32_t FirstLine(const RuleSet* ruleSet) {
    return ruleSet == nullptr || ruleSet->empty() ? 0 : ruleSet->front().line;
  }

  const ReferenceData& data() const { return data_; }

 private:
  template <typename Key>
  using PointerMap = boost::unordered_flat_map<const Key*, std::string_view>;

  const ReferenceData& data_;
  PointerMap<ListMap> listNames_;
  PointerMap<ValidationList> validationListNames_;
  PointerMap<RuleSet> ruleSetNames_;
  boost::unordered_flat_map<const void*, TriggerSource> triggerSources_;
  boost::unordered_flat_map<const ListMap*, FlatViewMap<int32_t>> listLines_;
};

}  // namespace veltra

#include "trace/reference_names.h"

namespace veltra {
namespace {

// The name of `entry` in `table` (a map from name to entry), filling `names` with every entry of
// the table the first time.
template <typename Table, typename Names>
std::string_view NameIn(const Table& table, Names& names,
                        const typename Table::mapped_type* entry) {
  if (entry == nullptr) return {};
  if (names.empty()) {
    for (const auto& [name, value] : table) names.emplace(&value, std::string_view(name));
  }
  auto found = names.find(entry);
  return found == names.end() ? std::string_view() : found->second;
}

}  // namespace

std::string_view ReferenceNames::ListName(const ListMap* list) {
  return NameIn(data_.lists, listNames_, list);
}

std::string_view ReferenceNames::ValidationListName(const ValidationList* list) {
  return NameIn(data_.validationLists, validationListNames_, list);
}

std::string_view ReferenceNames::RuleSetName(const RuleSet* ruleSet) {
  return NameIn(data_.ruleSets, ruleSetNames_, ruleSet);
}

TriggerSource ReferenceNames::CodeMapSource(const CodeMap* codes) {
  if (codes == nullptr) return {};
  if (auto found = triggerSources_.find(codes); found != triggerSources_.end()) {
    return found->second;
  }
  for (const auto& [stage, codeTypes] : data_.triggers) {
    for (const auto& [codeType, map] : codeTypes) {
      if (&map != codes) continue;
      const TriggerSource source{stage, codeType, {}};
      triggerSources_.emplace(codes, source);
      return source;
    }
  }
  return {};
}

TriggerSource ReferenceNames::GroupsSource(const TriggerGroups* groups) {
  if (groups == nullptr) return {};
  if (auto found = triggerSources_.find(groups); found != triggerSources_.end()) {
    return found->second;
  }
  for (const auto& [stage, codeTypes] : data_.triggers) {
    for (const auto& [codeType, map] : codeTypes) {
      for (const auto& [code, codeGroups] : map) {
        if (&codeGroups != groups) continue;
        const TriggerSource source{stage, codeType, code};
        triggerSources_.emplace(groups, source);
        return source;
      }
    }
  }
  return {};
}

int32_t ReferenceNames::ListLine(const ListMap* list, std::string_view code) {
  if (list == nullptr) return 0;
  auto cached = listLines_.find(list);
  if (cached == listLines_.end()) {
    FlatViewMap<int32_t> byCode;
    const std::span<const int32_t> lines = data_.lines.lists.Of(list);
    if (lines.size() == list->size()) {
      byCode.reserve(lines.size());
      std::size_t index = 0;
      for (const auto& [listed, value] : *list) byCode.emplace(listed, lines[index++]);
    }
    cached = listLines_.emplace(list, std::move(byCode)).first;
  }
  auto found = cached->second.find(code);
  return found == cached->second.end() ? 0 : found->second;
}

}  // namespace veltra

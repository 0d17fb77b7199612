#include "refdata/reference_data.h"

namespace veltra {
namespace {

template <typename Map>
const typename Map::mapped_type* FindIn(const Map& map, std::string_view key) {
  auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

const ListMap* ReferenceData::FindList(std::string_view name) const { return FindIn(lists, name); }

const ValidationList* ReferenceData::FindValidationList(std::string_view name) const {
  return FindIn(validationLists, name);
}

const RuleSet* ReferenceData::FindRuleSet(std::string_view name) const {
  return FindIn(ruleSets, name);
}

const CodeMap* ReferenceData::FindCodeMap(std::string_view stage, std::string_view codeType) const {
  const StageMap* stageMap = FindIn(triggers, stage);
  return stageMap ? FindIn(*stageMap, codeType) : nullptr;
}

const TriggerGroups* ReferenceData::FindTriggerGroups(std::string_view stage,
                                                      std::string_view codeType,
                                                      std::string_view code) const {
  return FindCode(FindCodeMap(stage, codeType), code);
}

const std::vector<TriggerEntry>* ReferenceData::FindCombinations(std::string_view code) const {
  return FindIn(combinations, code);
}

const TrimpointRecord* ReferenceData::FindTrimpoint(std::string_view hrg) const {
  return FindIn(trimpoints, hrg);
}

std::span<TriggerGroup> ReferenceData::AllocateTriggerGroups(std::size_t count) {
  groupBlocks_.push_back(std::make_unique<TriggerGroup[]>(count));
  return {groupBlocks_.back().get(), count};
}

std::span<TriggerEntry> ReferenceData::AllocateTriggerEntries(std::size_t count) {
  entryBlocks_.push_back(std::make_unique<TriggerEntry[]>(count));
  return {entryBlocks_.back().get(), count};
}

}  // namespace veltra

#include "plugin/table_counts.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace veltra {
namespace {

using Count = std::pair<std::string_view, std::size_t>;

void WriteTable(JsonWriter& writer, std::string_view file, std::initializer_list<Count> counts) {
  writer.StartObject();
  WriteKey(writer, "File");
  WriteText(writer, file);
  WriteKey(writer, "Entries");
  writer.StartObject();
  for (const auto& [name, count] : counts) {
    WriteKey(writer, name);
    writer.Uint64(count);
  }
  writer.EndObject();
  writer.EndObject();
}

template <typename Table>
std::size_t InnerSizes(const Table& table) {
  std::size_t total = 0;
  for (const auto& [name, inner] : table) total += inner.size();
  return total;
}

void WriteTriggers(JsonWriter& writer, const ReferenceData& data) {
  std::size_t codes = 0;
  std::size_t groups = 0;
  std::size_t entries = 0;
  for (const auto& [stage, codeTypes] : data.triggers) {
    for (const auto& [codeType, codeMap] : codeTypes) {
      codes += codeMap.size();
      for (const auto& [code, codeGroups] : codeMap) {
        groups += codeGroups.size();
        for (const TriggerGroup& group : codeGroups) entries += group.entries.size();
      }
    }
  }
  WriteTable(writer, kTriggersFile,
             {{"stages", data.triggers.size()},
              {"codes", codes},
              {"groups", groups},
              {"entries", entries}});
}

}  // namespace

void WriteTableCounts(JsonWriter& writer, const ReferenceData& data) {
  writer.StartObject();
  WriteKey(writer, "Tables");
  writer.StartArray();
  WriteTable(writer, kValidationListsFile,
             {{"lists", data.validationLists.size()}, {"codes", InnerSizes(data.validationLists)}});
  WriteTable(writer, kListsFile, {{"lists", data.lists.size()}, {"codes", InnerSizes(data.lists)}});
  WriteTable(writer, kRuleDefsFile,
             {{"rule sets", data.ruleSets.size()}, {"rules", InnerSizes(data.ruleSets)}});
  WriteTriggers(writer, data);
  WriteTable(writer, kCombinationFile,
             {{"codes", data.combinations.size()}, {"entries", InnerSizes(data.combinations)}});
  WriteTable(writer, kCodeFile, {{"error group descriptions", data.codeDescriptions.size()}});
  WriteTable(writer, kTrimpointFile, {{"HRGs", data.trimpoints.size()}});
  writer.EndArray();
  writer.EndObject();
}

}  // namespace veltra

#include "batch/layout.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace veltra::tool {
namespace {

constexpr std::string_view kSpellId = "SpellId";

// For "NAME_12" where NAME is a multi-valued input item: that item and 12.
const SchemaField* NumberedItem(const MethodSchema& schema, const std::string& column,
                                unsigned& number) {
  const std::size_t underscore = column.rfind('_');
  if (underscore == std::string::npos || underscore + 1 == column.size()) return nullptr;
  const char* first = column.data() + underscore + 1;
  const char* last = column.data() + column.size();
  if (*first == '0') return nullptr;
  auto [end, failure] = std::from_chars(first, last, number);
  if (failure != std::errc() || end != last) return nullptr;
  const SchemaField* field = schema.FindInput(std::string_view(column).substr(0, underscore));
  return field != nullptr && field->multiValued ? field : nullptr;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

}  // namespace

BatchLayout BuildLayout(const CsvRow& header, const MethodSchema& schema,
                        std::vector<std::string>& notes) {
  BatchLayout layout;
  layout.header = header;
  layout.cellCount = header.size();
  std::map<std::string, std::size_t> itemIndex;                     // item name -> items position
  std::map<std::string, std::map<unsigned, std::size_t>> numbered;  // item -> number -> column
  auto carry = [&](std::size_t column, const std::string& why) {
    layout.carried.push_back(column);
    if (!why.empty()) notes.push_back("column " + Quoted(header[column]) + " " + why);
  };
  for (std::size_t column = 0; column < header.size(); ++column) {
    const std::string& name = header[column];
    if (name == kSpellId) {
      if (layout.spellIdColumn) {
        carry(column, "repeats an earlier column; it is carried to the output unchanged");
      } else {
        layout.spellIdColumn = column;
      }
      continue;
    }
    unsigned number = 0;
    const SchemaField* field = schema.FindInput(name);
    const SchemaField* numberedField = field ? nullptr : NumberedItem(schema, name, number);
    const SchemaField* item = field ? field : numberedField;
    if (item == nullptr) {
      carry(column, schema.knownItems.count(name)
                        ? "is not an input item of method " + schema.name +
                              "; it is carried to the output unchanged"
                        : "");
      continue;
    }
    auto [at, added] = itemIndex.try_emplace(item->name, layout.items.size());
    if (added) {
      layout.items.push_back({item->name, item->multiValued, field && item->multiValued, {}});
    }
    ItemColumns& columns = layout.items[at->second];
    const bool clash = field ? !columns.columns.empty() || numbered.count(item->name)
                             : columns.joined || numbered[item->name].count(number);
    if (clash) {
      carry(column, "gives item " + Quoted(item->name) +
                        " a second time; it is carried to the output unchanged");
      continue;
    }
    if (field) {
      columns.columns.push_back(column);
      if (name == "Id") layout.idColumn = column;
    } else {
      numbered[item->name][number] = column;
    }
  }
  for (auto& [name, byNumber] : numbered) {
    ItemColumns& columns = layout.items[itemIndex[name]];
    for (auto& [number, column] : byNumber) columns.columns.push_back(column);
  }
  return layout;
}

void BatchLayout::WriteOutputHeader(CsvRowWriter& out, const MethodSchema& schema) const {
  for (std::size_t column : carried) out.Cell(header[column]);
  out.Cell(kSpellId);
  out.Cell("Id");
  out.Cell("Success");
  for (const SchemaField& field : schema.outputEpisodeFields) out.Cell(field.name);
  if (!schema.hideSpellOutput) {
    for (const SchemaField& field : schema.outputSpellFields) out.Cell("Spell." + field.name);
  }
  out.Cell("Errors");
  out.EndRow();
}

void WriteErrorHeader(CsvRowWriter& out) {
  for (const char* name : {"SpellId", "Id", "Level", "Field", "Message", "Value", "Index"}) {
    out.Cell(name);
  }
  out.EndRow();
}

}  // namespace veltra::tool

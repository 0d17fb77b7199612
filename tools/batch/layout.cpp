#include "batch/layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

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

constexpr std::string_view kStrictNote = "; --strict refuses such a file";

// Edit distance between two names, letter case ignored.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string UnknownColumnNote(const MethodSchema& schema, const std::string& name) {
  std::string note = name + ": not an item of " + schema.name;
  const std::string nearest = NearestItemName(schema, name);
  note += nearest.empty() ? "; it is" : "; did you mean " + nearest + "? It is";
  note += " carried to the output unchanged (" +
          (name.find(',') == std::string::npos ? "--carry " + name + " declares it"
                                               : std::string("rename it to declare it")) +
          std::string(kStrictNote) + ")";
  return note;
}

// Whether some column gives `field`: its own name, or a numbered form for a multi-valued item.
bool HasColumnFor(const BatchLayout& layout, const SchemaField& field) {
  if (field.name == "Id") return layout.idColumn.has_value();
  return std::any_of(layout.items.begin(), layout.items.end(),
                     [&](const ItemColumns& item) { return item.name == field.name; });
}

}  // namespace

std::string NearestItemName(const MethodSchema& schema, const std::string& name) {
  // A numbered column ("Procedures_2") is matched by its stem and keeps its number.
  std::string stem = name;
  std::string suffix;
  if (const std::size_t underscore = name.rfind('_');
      underscore != std::string::npos && underscore + 1 < name.size() &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    stem = name.substr(0, underscore);
    suffix = name.substr(underscore);
  }
  std::string best;
  std::size_t bestDistance = std::max<std::size_t>(1, name.size() / 3) + 1;
  auto consider = [&](const std::string& candidate, const std::string& from,
                      const std::string& tail) {
    const std::size_t distance = Distance(from, candidate);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate + tail;
    }
  };
  consider(std::string(kSpellId), name, "");
  for (const SchemaField& field : schema.inputEpisodeFields) {
    consider(field.name, name, "");
    if (field.multiValued && !suffix.empty()) consider(field.name, stem, suffix);
  }
  return best == name ? std::string() : best;
}

BatchLayout BuildLayout(const CsvRow& header, const MethodSchema& schema,
                        std::vector<std::string>& notes,
                        const std::vector<std::string>& declaredCarried) {
  const std::set<std::string> declared(declaredCarried.begin(), declaredCarried.end());
  BatchLayout layout;
  layout.header = header;
  layout.cellCount = header.size();
  std::map<std::string, std::size_t> itemIndex;                     // item name -> items position
  std::map<std::string, std::map<unsigned, std::size_t>> numbered;  // item -> number -> column
  auto carry = [&](std::size_t column, const std::string& why) {
    layout.carried.push_back(column);
    if (!why.empty()) notes.push_back("column " + Quoted(header[column]) + " " + why);
    if (!why.empty()) notes.back() += kStrictNote;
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
      carry(column, "");
      if (!declared.count(name)) notes.push_back(UnknownColumnNote(schema, name));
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
  for (const SchemaField& field : schema.inputEpisodeFields) {
    if (!field.required || HasColumnFor(layout, field)) continue;
    notes.push_back(field.name + ": an item " + schema.name +
                    " requires, and no column gives it; every row is grouped without it" +
                    std::string(kStrictNote));
  }
  for (const std::string& name : declared) {
    if (std::find(header.begin(), header.end(), name) == header.end()) {
      notes.push_back("--carry names " + Quoted(name) + ", which is not a column of the input");
    }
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

void WriteErrorHeader(CsvRowWriter& out, bool withFile) {
  if (withFile) out.Cell("File");
  for (const char* name :
       {"SpellId", "Id", "Line", "Level", "Field", "Message", "Value", "Index"}) {
    out.Cell(name);
  }
  out.EndRow();
}

}  // namespace veltra::tool

// What batch grouping needs to know about one grouping method, read from the plug-in's schema
// document: its episode limit, whether spell output is hidden, its episode input items with their
// types and "required" marks, and its output items. Also the names of every item any method of
// the schema uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace veltra::tool {

struct SchemaField {
  std::string name;
  bool multiValued = false;
  bool required = false;  // marked "required" in the schema (input items only)
};

struct MethodSchema {
  std::string name;
  int32_t maxEpisodes = 1;
  bool hideSpellOutput = true;
  std::vector<SchemaField> inputEpisodeFields;   // "Id" included, as the schema lists it
  std::vector<SchemaField> outputEpisodeFields;  // without the "Id" and "Errors" entries
  std::vector<SchemaField> outputSpellFields;    // without the "Id" and "Errors" entries
  std::unordered_set<std::string> knownItems;    // every item named anywhere in the schema

  const SchemaField* FindInput(std::string_view name) const;
};

// Reads method `method` from the schema document. On failure returns false with `error` saying
// why (a document that cannot be read, or a method it does not list, naming those it does).
bool ReadMethodSchema(std::string_view schemaDocument, std::string_view method,
                      MethodSchema& schema, std::string& error);

}  // namespace veltra::tool

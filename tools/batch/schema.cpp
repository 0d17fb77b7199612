#include "batch/schema.h"

#include <rapidjson/document.h>

namespace veltra::tool {
namespace {

std::string_view TextOf(const rapidjson::Value& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength())
                          : std::string_view();
}

const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// The fields of one list; the "Id" and "Errors" entries are dropped when `skipFixed` is set.
std::vector<SchemaField> ReadFields(const rapidjson::Value& method, const char* list,
                                    bool skipFixed, std::unordered_set<std::string>& known) {
  std::vector<SchemaField> fields;
  const rapidjson::Value* entries = Member(method, list);
  if (entries == nullptr || !entries->IsArray()) return fields;
  for (const rapidjson::Value& entry : entries->GetArray()) {
    const rapidjson::Value* name = Member(entry, "Name");
    if (name == nullptr || !name->IsString()) continue;
    const rapidjson::Value* type = Member(entry, "Type");
    const rapidjson::Value* required = Member(entry, "required");
    SchemaField field{std::string(TextOf(*name)), type != nullptr && TextOf(*type) == "stringarray",
                      required != nullptr && TextOf(*required) == "true"};
    if (field.name != "Id" && field.name != "Errors") known.insert(field.name);
    if (skipFixed && (field.name == "Id" || field.name == "Errors")) continue;
    fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace

const SchemaField* MethodSchema::FindInput(std::string_view name) const {
  for (const SchemaField& field : inputEpisodeFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

bool ReadMethodSchema(std::string_view schemaDocument, std::string_view method,
                      MethodSchema& schema, std::string& error) {
  rapidjson::Document document;
  document.Parse(schemaDocument.data(), schemaDocument.size());
  const rapidjson::Value* modes =
      document.HasParseError() ? nullptr : Member(document, "SpellEpisode");
  if (modes != nullptr) modes = Member(*modes, "Modes");
  if (modes == nullptr || !modes->IsArray()) {
    error = "the plug-in's schema document cannot be read";
    return false;
  }
  std::string offered;
  const rapidjson::Value* chosen = nullptr;
  std::unordered_set<std::string> known;
  for (const rapidjson::Value& mode : modes->GetArray()) {
    const rapidjson::Value* name = Member(mode, "Name");
    if (name == nullptr || !name->IsString()) continue;
    offered += (offered.empty() ? "" : ", ") + std::string(TextOf(*name));
    if (TextOf(*name) == method) chosen = &mode;
    for (const char* list : {"InputEpisodeFields", "OutputEpisodeFields", "OutputSpellFields"}) {
      ReadFields(mode, list, false, known);
    }
  }
  if (chosen == nullptr) {
    error =
        "unknown method \"" + std::string(method) + "\"; the plug-in offers " +
        (offered.empty() ? std::string("no methods (is the reference data prepared?)") : offered);
    return false;
  }
  schema.name = std::string(method);
  const rapidjson::Value* maxEpisodes = Member(*chosen, "MaxEpisodes");
  schema.maxEpisodes = maxEpisodes != nullptr && maxEpisodes->IsInt() ? maxEpisodes->GetInt() : 1;
  const rapidjson::Value* hide = Member(*chosen, "HideSpellOutput");
  schema.hideSpellOutput = hide == nullptr || !hide->IsBool() || hide->GetBool();
  std::unordered_set<std::string> unused;
  schema.inputEpisodeFields = ReadFields(*chosen, "InputEpisodeFields", false, unused);
  schema.outputEpisodeFields = ReadFields(*chosen, "OutputEpisodeFields", true, unused);
  schema.outputSpellFields = ReadFields(*chosen, "OutputSpellFields", true, unused);
  schema.knownItems = std::move(known);
  return true;
}

}  // namespace veltra::tool

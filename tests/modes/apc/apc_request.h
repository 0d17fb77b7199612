// Test support for the admitted care method: builds "APC" request documents from episodes that
// start out valid against the apc-main fixture, groups them with that set (the path CS_Process
// takes), and reads the reply back item by item.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fixture_set.h"
#include "support/fixtures.h"
#include "veltra/plugin.h"

namespace veltra::testing {

// Opens the apc-main fixture as the set to group with; the APC method must initialise.
inline void PrepareApcFixture() {
  static const std::string folder = EncipheredFixture("apc-main");
  UseFixtureSet(folder);
  const ModeRegistry& modes = FixtureSet().modes();
  auto apc = modes.find("APC");
  ASSERT_NE(apc, modes.end());
  ASSERT_EQ(apc->second->InitialiseProblem(), "");
  ASSERT_FALSE(apc->second->OutputSpellFields().empty());
}

struct ApcEpisode {
  std::map<std::string, std::string> items;
  std::map<std::string, std::vector<std::string>> arrays;

  ApcEpisode& Set(const std::string& name, const std::string& value) {
    items[name] = value;
    return *this;
  }
  ApcEpisode& Unset(const std::string& name) {
    items.erase(name);
    arrays.erase(name);
    return *this;
  }
  ApcEpisode& List(const std::string& name, std::vector<std::string> values) {
    arrays[name] = std::move(values);
    return *this;
  }
  ApcEpisode& Diagnoses(std::vector<std::string> codes) { return List("Diagnosis", codes); }
  ApcEpisode& Procedures(std::vector<std::string> codes) { return List("Procedure", codes); }
};

// A valid elective inpatient episode of 5 days with the primary diagnosis "A011".
inline ApcEpisode ValidEpisode(const std::string& id) {
  ApcEpisode episode;
  episode.items = {{"Id", id},          {"Age", "40"},       {"SEX", "1"},      {"CLASSPAT", "1"},
                   {"ADMISORC", "19"},  {"ADMIMETH", "11"},  {"DISDEST", "19"}, {"DISMETH", "1"},
                   {"MAINSPEF", "100"}, {"TRETSPEF", "100"}, {"EpiDur", "5"}};
  episode.arrays = {{"Diagnosis", {"A011"}}};
  return episode;
}

inline void AppendJsonText(std::string& json, const std::string& text) {
  json += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  json += '"';
}

inline void AppendJsonTexts(std::string& json, const std::vector<std::string>& texts) {
  json += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) json += ',';
    AppendJsonText(json, texts[i]);
  }
  json += ']';
}

// The record's items as JSON members, each followed by a comma.
inline void AppendJsonMembers(std::string& json, const ApcEpisode& record) {
  for (const auto& [name, value] : record.items) {
    AppendJsonText(json, name);
    json += ':';
    AppendJsonText(json, value);
    json += ',';
  }
  for (const auto& [name, values] : record.arrays) {
    AppendJsonText(json, name);
    json += ':';
    AppendJsonTexts(json, values);
    json += ',';
  }
}

struct ApcRequest {
  std::vector<ApcEpisode> episodes;
  ApcEpisode spell;  // the spell's own items, "Id" included
  std::vector<std::string> extraSpellItems;
  std::vector<std::string> extraEpisodeItems;

  std::string Json() const {
    std::string json = "{\"Group\":\"APC\",\"Spell\":{";
    AppendJsonMembers(json, spell);
    json += "\"Episodes\":[";
    for (std::size_t i = 0; i < episodes.size(); ++i) {
      if (i > 0) json += ',';
      json += '{';
      AppendJsonMembers(json, episodes[i]);
      if (json.back() == ',') json.pop_back();
      json += '}';
    }
    json += "]}";
    if (!extraSpellItems.empty()) {
      json += ",\"ExtraSpellItems\":";
      AppendJsonTexts(json, extraSpellItems);
    }
    if (!extraEpisodeItems.empty()) {
      json += ",\"ExtraEpisodeItems\":";
      AppendJsonTexts(json, extraEpisodeItems);
    }
    json += '}';
    return json;
  }
};

// One error object of the reply, as "Field|Message|Value|Index".
using ErrorText = std::string;

// The reply of one request, read back through its JSON document.
class ApcReply {
 public:
  explicit ApcReply(const ApcRequest& request) : text_(ProcessWithFixtureSet(request.Json())) {
    document_.Parse(text_.c_str());
  }

  const std::string& text() const { return text_; }
  bool Parsed() const { return document_.IsObject(); }

  bool Success() const { return document_["Success"].GetBool(); }
  std::optional<std::string> Item(const char* name) const { return ItemOf(document_, name); }
  std::optional<std::vector<std::string>> Array(const char* name) const {
    return ArrayOf(document_, name);
  }
  std::vector<ErrorText> Errors() const { return ErrorsOf(document_); }

  std::size_t EpisodeCount() const { return document_["Episodes"].Size(); }
  bool EpisodeSuccess(std::size_t i) const { return Episode(i)["Success"].GetBool(); }
  std::optional<std::string> EpisodeItem(std::size_t i, const char* name) const {
    return ItemOf(Episode(i), name);
  }
  std::optional<std::vector<std::string>> EpisodeArray(std::size_t i, const char* name) const {
    return ArrayOf(Episode(i), name);
  }
  std::vector<ErrorText> EpisodeErrors(std::size_t i) const { return ErrorsOf(Episode(i)); }

 private:
  const rapidjson::Value& Episode(std::size_t i) const {
    return document_["Episodes"][static_cast<rapidjson::SizeType>(i)];
  }
  static std::optional<std::string> ItemOf(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::nullopt;
    return std::string(member->value.GetString(), member->value.GetStringLength());
  }
  static std::optional<std::vector<std::string>> ArrayOf(const rapidjson::Value& object,
                                                         const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsArray()) return std::nullopt;
    std::vector<std::string> values;
    for (const auto& value : member->value.GetArray()) {
      values.emplace_back(value.GetString(), value.GetStringLength());
    }
    return values;
  }
  static std::vector<ErrorText> ErrorsOf(const rapidjson::Value& object) {
    std::vector<ErrorText> errors;
    auto member = object.FindMember("Errors");
    if (member == object.MemberEnd()) return errors;
    for (const auto& error : member->value.GetArray()) {
      errors.push_back(std::string(error["Field"].GetString()) + "|" +
                       error["Message"].GetString() + "|" + error["Value"].GetString() + "|" +
                       error["Index"].GetString());
    }
    return errors;
  }

  std::string text_;
  rapidjson::Document document_;
};

using Texts = std::vector<std::string>;

}  // namespace veltra::testing

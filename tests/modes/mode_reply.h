// Test support for the grouping method tests: opening a plain CSV fixture as the set to group with,
// reaching an initialised method directly, and reading what a reply document says about its
// spell and episodes.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/fixture_set.h"
#include "support/fixtures.h"
#include "veltra/plugin.h"

namespace veltra::testing {

// Opens tests/fixtures/<name>/ as the set the tests group with (see FixtureSet). The fixtures
// hold only what their own method needs, so the other methods fail to initialise.
inline void PrepareFixture(const std::string& name) { UseFixtureSet(EncipheredFixture(name)); }

// The registered method of that name in that set.
inline const IModeProcessor& Mode(const char* name) { return *FixtureSet().modes().at(name); }

inline constexpr const char* kAbsent = "<absent>";

class ModeReply {
 public:
  explicit ModeReply(std::string text) : text_(std::move(text)) {
    document_.Parse(text_.c_str());
    EXPECT_FALSE(document_.HasParseError()) << text_;
    EXPECT_TRUE(document_.IsObject()) << text_;
  }

  const std::string& text() const { return text_; }
  bool success() const { return document_["Success"].GetBool(); }
  std::size_t episodeCount() const { return document_["Episodes"].Size(); }
  bool EpisodeSuccess(std::size_t episode) const { return Episode(episode)["Success"].GetBool(); }

  // A single-valued member of an episode, or kAbsent.
  std::string Item(std::size_t episode, const char* name) const {
    const rapidjson::Value& value = Episode(episode);
    auto member = value.FindMember(name);
    if (member == value.MemberEnd()) return kAbsent;
    return std::string(member->value.GetString(), member->value.GetStringLength());
  }

  // A multi-valued member of an episode, or the single value kAbsent.
  std::vector<std::string> Array(std::size_t episode, const char* name) const {
    const rapidjson::Value& value = Episode(episode);
    auto member = value.FindMember(name);
    if (member == value.MemberEnd()) return {kAbsent};
    std::vector<std::string> texts;
    for (const rapidjson::Value& text : member->value.GetArray())
      texts.emplace_back(text.GetString());
    return texts;
  }

  // Each error of an episode as "Field|Message|Value|Index".
  std::vector<std::string> Errors(std::size_t episode) const {
    return ErrorTexts(Episode(episode));
  }
  std::vector<std::string> SpellErrors() const { return ErrorTexts(document_); }

 private:
  const rapidjson::Value& Episode(std::size_t episode) const {
    return document_["Episodes"][static_cast<rapidjson::SizeType>(episode)];
  }

  static std::vector<std::string> ErrorTexts(const rapidjson::Value& record) {
    std::vector<std::string> texts;
    auto errors = record.FindMember("Errors");
    if (errors == record.MemberEnd()) return texts;
    for (const rapidjson::Value& error : errors->value.GetArray()) {
      texts.push_back(std::string(error["Field"].GetString()) + "|" + error["Message"].GetString() +
                      "|" + error["Value"].GetString() + "|" + error["Index"].GetString());
    }
    return texts;
  }

  std::string text_;
  rapidjson::Document document_;
};

// Groups a request with the fixture set and reads the reply.
inline ModeReply Group(const std::string& request) {
  return ModeReply(ProcessWithFixtureSet(request));
}

}  // namespace veltra::testing

// Reading a request straight into the records: which texts are grouping requests, what the
// records hold afterwards, and records cleared from an earlier request reading the same as fresh
// ones; then, through the grouper, replies that do not depend on what the grouper grouped before.
#include "plugin/request_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "plugin/reply_buffer.h"
#include "support/fixture_set.h"
#include "support/fixtures.h"

namespace veltra {
namespace {

using testing::EncipheredFixture;
using testing::FixtureSet;
using testing::ProcessWithFixtureSet;
using testing::SourceDir;
using testing::UseFixtureSet;

// Reads a copy of `text` (the reader overwrites what it reads).
RequestReading ReadCopy(std::string text, GroupingRequest& request, SpellRecord& spell) {
  return ReadGroupingRequest(text.data(), request, spell);
}

RequestReading Read(const std::string& text) {
  GroupingRequest request;
  SpellRecord spell;
  return ReadCopy(text, request, spell);
}

TEST(RequestDocument, TheFirstOfARootMemberNamedTwiceCounts) {
  const struct {
    const char* text;
    RequestReading reading;
  } cases[] = {
      {R"({"Group":"APC","Group":7,"Spell":{}})", RequestReading::kRead},
      {R"({"Group":7,"Group":"APC","Spell":{}})", RequestReading::kNotRequest},
      {R"({"Group":"APC","Spell":{},"Spell":[]})", RequestReading::kRead},
      {R"({"Group":"APC","Spell":[],"Spell":{}})", RequestReading::kNotRequest},
      {R"({"Group":"APC","Spell":{},"Spell":{"Episodes":5}})", RequestReading::kRead},
      {R"({"Group":"APC","MaxErrors":1,"MaxErrors":true,"Spell":{}})", RequestReading::kRead},
      {R"({"Group":"APC","MaxErrors":null,"MaxErrors":1,"Spell":{}})", RequestReading::kNotRequest},
  };
  for (const auto& [text, reading] : cases) EXPECT_EQ(Read(text), reading) << text;
}

TEST(RequestDocument, MaxErrorsIsAStringOrA32BitInteger) {
  const struct {
    const char* value;
    RequestReading reading;
  } cases[] = {
      {"\"x\"", RequestReading::kRead},
      {"-2147483648", RequestReading::kRead},
      {"2147483647", RequestReading::kRead},
      {"-0", RequestReading::kRead},
      {"2147483648", RequestReading::kNotRequest},
      {"-2147483649", RequestReading::kNotRequest},
      {"0.0", RequestReading::kNotRequest},
      {"1e2", RequestReading::kNotRequest},
      {"[]", RequestReading::kNotRequest},
      {"{}", RequestReading::kNotRequest},
  };
  for (const auto& [value, reading] : cases) {
    EXPECT_EQ(Read(std::string(R"({"Group":"APC","MaxErrors":)") + value + R"(,"Spell":{}})"),
              reading)
        << value;
  }
}

TEST(RequestDocument, TextThatIsNotJsonIsToldApartFromAnyOtherRefusal) {
  // Refused early (the root is an array, "Group" is a number) and broken later all the same.
  for (const char* text : {R"([1,2)", R"({"Group":7,"Spell":{}} x)", R"({"Group":"APC","Spell":{})",
                           R"({"Group":"\ud800","Spell":{}})", ""}) {
    EXPECT_EQ(Read(text), RequestReading::kNotJson) << text;
  }
  for (const char* text : {R"([1,2])", R"({"Group":7,"Spell":{}})", R"({"Group":"APC"})",
                           R"({"Group":"APC","Spell":{"Episodes":[[]]}})"}) {
    EXPECT_EQ(Read(text), RequestReading::kNotRequest) << text;
  }
}

TEST(RequestDocument, MembersAreReadInOrderAndOtherValuesPassedOver) {
  GroupingRequest request;
  SpellRecord spell;
  const char* text =
      R"({"Extra":{"Group":"X"},"Group":"APC","ExtraSpellItems":["HRG",["PDiag"],{"a":"b"},5,"DGVP"],)"
      R"("Spell":{"Id":"S","Id":"T","Age":45,"Diagnosis":["A",1,["B"],{"c":"C"}],"Diagnosis":["D"],)"
      R"("Other":{"Episodes":5},"Episodes":[{"Id":"1","Procedure":[],"Age":"3","Age":null}],)"
      R"("EpisodesMore":[{"Id":"2","Id":"2a\u0000b"}]}})";
  ASSERT_EQ(ReadCopy(text, request, spell), RequestReading::kRead);
  EXPECT_EQ(request.group, "APC");
  EXPECT_EQ(request.extraSpellItems, (std::vector<std::string>{"HRG", "DGVP"}));
  EXPECT_TRUE(request.extraEpisodeItems.empty());
  EXPECT_EQ(spell.ItemText("Id"), "T");
  EXPECT_FALSE(spell.HasItem("Age"));
  EXPECT_FALSE(spell.HasItem("Other"));
  ASSERT_NE(spell.FindArray("Diagnosis"), nullptr);
  EXPECT_EQ(*spell.FindArray("Diagnosis"), (Values{"A", "D"}));
  ASSERT_EQ(spell.episodes.size(), 2u);
  EXPECT_EQ(spell.episodes[0].ItemText("Age"), "3");
  ASSERT_NE(spell.episodes[0].FindArray("Procedure"), nullptr);
  EXPECT_TRUE(spell.episodes[0].FindArray("Procedure")->empty());
  EXPECT_EQ(spell.episodes[1].ItemText("Id"), std::string_view("2a\0b", 4));
}

TEST(RequestDocument, ClearedRecordsReadAsFreshOnes) {
  GroupingRequest request;
  SpellRecord spell;
  const std::string longText(300, 'x');  // more than a cleared item keeps
  const std::string first = R"({"Group":"APC","ExtraEpisodeItems":["HRG"],"Spell":{"Id":")" +
                            longText +
                            R"(","Episodes":[{"Id":"1","Diagnosis":["A"]},)"
                            R"({"Id":"2","Age":"9"},{"Id":"3"}]}})";
  for (const std::size_t kept : {std::size_t{0}, std::size_t{2}, std::size_t{100}}) {
    request.Clear();
    spell.Clear(kept);
    ASSERT_EQ(ReadCopy(first, request, spell), RequestReading::kRead);
    spell.episodes[0].success = true;
    spell.episodes[0].AddError(ErrorEntry::Message("X", "y"));
    spell.reportingRecord = &spell.episodes[1];

    request.Clear();
    spell.Clear(kept);
    ASSERT_EQ(ReadCopy(R"({"Group":"ACC","Spell":{"Episodes":[{"Id":"7"}]}})", request, spell),
              RequestReading::kRead);
    EXPECT_EQ(request.group, "ACC");
    EXPECT_TRUE(request.extraEpisodeItems.empty());
    EXPECT_TRUE(spell.items.empty());
    EXPECT_EQ(spell.reportingRecord, &spell);
    ASSERT_EQ(spell.episodes.size(), 1u);
    const DataRecord& episode = spell.episodes[0];
    EXPECT_FALSE(episode.success);
    EXPECT_TRUE(episode.errors.empty());
    EXPECT_TRUE(episode.arrays.empty());
    EXPECT_EQ(episode.items.size(), 1u);
    EXPECT_EQ(episode.ItemText("Id"), "7");
  }
}

// Each demo request grouped with records of its own (a traced request's), and all of them, in
// order and in reverse, with the records the grouper keeps from one request to the next: the same
// replies.
TEST(RequestDocument, RepliesDoNotDependOnWhatTheThreadGroupedBefore) {
  UseFixtureSet(EncipheredFixture("group-all"));
  std::vector<std::string> requests;
  for (const char* method : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
    std::ifstream in(std::string(SourceDir()) + "/data/demo/activity/" + method + ".jsonl");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) requests.push_back(line);
    }
  }
  ASSERT_GT(requests.size(), 20u);
  std::vector<std::string> alone;
  std::vector<char> reply(1 << 20);
  for (const std::string& request : requests) {
    ReplyBuffer out(reply.data(), reply.size());
    FixtureSet().Explain(request.c_str(), out, 0);
    ASSERT_LE(out.SizeNeeded(), reply.size());
    alone.emplace_back(reply.data(), out.SizeNeeded() - 1);
  }
  EXPECT_EQ(FixtureSet().KeptRequestRecords(), 0u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(ProcessWithFixtureSet(requests[i]), alone[i]) << requests[i];
  }
  for (std::size_t i = requests.size(); i-- > 0;) {
    EXPECT_EQ(ProcessWithFixtureSet(requests[i]), alone[i]) << requests[i];
  }
}

}  // namespace
}  // namespace veltra

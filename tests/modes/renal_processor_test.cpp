// The renal method, end to end through the grouper CS_Process uses on the modes-nrd fixture: "HD"
// groups to LA01B when "RenalBBV" holds a "Y", else LA01A; "PD" names the renal error group (UZ14);
// "TX" names another error group; "XX" has no triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/mode_reply.h"

namespace veltra::testing {
namespace {

using Texts = std::vector<std::string>;

ModeReply GroupRecord(const std::string& members) {
  return Group(R"({"Group":"NRD","Spell":{"Episodes":[{"Id":"1",)" + members +
               R"(}]},"ExtraEpisodeItems":["HCV","HBV","HIV","RenalAccess","RenalBBV"]})");
}

constexpr const char* kValid = R"("Age":"30","RenalSite":"S1")";

class RenalMethod : public ::testing::Test {
 protected:
  void SetUp() override { PrepareFixture("modes-nrd"); }
};

TEST_F(RenalMethod, SpellWithoutEpisodesIsNotSuccessful) {
  EXPECT_EQ(Group(R"({"Group":"NRD","Spell":{}})").text(), R"({"Success":false,"Episodes":[]})");
}

TEST_F(RenalMethod, BloodBorneVirusFlagsUpperCasedAndGathered) {
  ModeReply reply = GroupRecord(std::string(kValid) + R"(,"RenalMod":"HD","HBV":"y","HIV":"")");
  EXPECT_EQ(reply.Item(0, "HBV"), "Y");
  EXPECT_EQ(reply.Item(0, "HCV"), "");
  EXPECT_EQ(reply.Item(0, "HIV"), "");
  EXPECT_EQ(reply.Item(0, "RenalAccess"), "");
  EXPECT_EQ(reply.Array(0, "RenalBBV"), (Texts{"", "Y", ""}));  // HCV, HBV, HIV
  EXPECT_EQ(reply.Item(0, "HRG"), "LA01B");
  EXPECT_TRUE(reply.EpisodeSuccess(0));
  EXPECT_TRUE(reply.success());

  ModeReply sent = GroupRecord(std::string(kValid) +
                               R"(,"RenalMod":"HD","HCV":"n","RenalBBV":["N"],"RenalAccess":"A1")");
  EXPECT_EQ(sent.Array(0, "RenalBBV"), (Texts{"N", "N", "", ""}));
  EXPECT_EQ(sent.Item(0, "RenalAccess"), "A1");
  EXPECT_EQ(sent.Item(0, "HRG"), "LA01A");
}

TEST_F(RenalMethod, HrgFromRenalModality) {
  struct Case {
    const char* members;
    const char* hrg;
    Texts errors;
  };
  const Case cases[] = {
      {R"("RenalMod":"HD")", "LA01A", {}},
      {R"("RenalMod":"PD")", "UZ01Z", {"RenalMod|UZ14 - Renal (NRD) Error|PD|"}},
      {R"("RenalMod":"TX")", kAbsent, {}},  // an error group other than UZ14 changes nothing
      {R"("RenalMod":"XX")", kAbsent, {}},  // no triggers
      {R"("RenalMod":"")", "UZ01Z", {"RenalMod|is blank||"}},
      {R"("RenalMod":"hd")", "UZ01Z", {"RenalMod|is invalid|hd|"}},
      {R"("RenalMod":"HD","Age":"5")", "UZ01Z", {"Age|is invalid|5|"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupRecord(std::string(kValid) + "," + c.members);
    EXPECT_EQ(reply.Item(0, "HRG"), c.hrg) << c.members;
    EXPECT_EQ(reply.Errors(0), c.errors) << c.members;
    EXPECT_EQ(reply.EpisodeSuccess(0), c.errors.empty()) << c.members;
    EXPECT_EQ(reply.success(), c.errors.empty()) << c.members;
  }
}

TEST_F(RenalMethod, ChecksRunInOrder) {
  ModeReply reply =
      GroupRecord(R"("Age":"1","RenalSite":"x","RenalAccess":"q","HIV":"c","HBV":"b","HCV":"a")");
  EXPECT_EQ(reply.Errors(0),
            (Texts{"Age|is invalid|1|", "RenalMod|is blank||", "RenalSite|is invalid|x|",
                   "RenalAccess|is invalid|q|", "HCV|is invalid|A|", "HBV|is invalid|B|",
                   "HIV|is invalid|C|"}));
  EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z");
}

class RenalMethodUninitialised : public ::testing::Test {
 protected:
  void SetUp() override { PrepareFixture("modes-bare"); }
};

TEST_F(RenalMethodUninitialised, GroupFailsWithInternalError) {
  EXPECT_EQ(Mode("NRD").InitialiseProblem(), "no \"Approach\" list");
  EXPECT_EQ(Group(R"({"Group":"NRD","Spell":{"Episodes":[{"Id":"1","RenalMod":"HD"}]}})").text(),
            R"({"Success":false,"Errors":[)"
            R"({"Field":"PLUGIN","Message":"Renal Processor has not been initalised",)"
            R"("Value":"","Index":"","Section":"episode"},)"
            R"({"Field":"PLUGIN","Message":"Internal grouping processor error",)"
            R"("Value":"","Index":"","Section":"episode"}],)"
            R"("Episodes":[{"Id":"1","Success":false}]})");
}

TEST_F(RenalMethodUninitialised, ASetWithoutItsTablesKeepsNothingOfAnEarlierSet) {
  PrepareFixture("modes-nrd");
  EXPECT_EQ(GroupRecord(std::string(kValid) + R"(,"RenalMod":"HD")").Item(0, "HRG"), "LA01A");
  PrepareFixture("modes-bare");
  EXPECT_EQ(GroupRecord(std::string(kValid) + R"(,"RenalMod":"HD")").SpellErrors().size(), 2u);
}

}  // namespace
}  // namespace veltra::testing

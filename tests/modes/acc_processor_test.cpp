// The adult critical care method, end to end through the grouper CS_Process uses on the modes-acc
// fixture: unit function triggers "01" (XC01Z when CCL3D is not zero, else XC07Z), "03" (the UZ13
// outcome), and "02" with no triggers at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/mode_reply.h"

namespace veltra::testing {
namespace {

class ACCMethod : public ::testing::Test {
 protected:
  void SetUp() override { PrepareFixture("modes-acc"); }

  static ModeReply GroupPeriod(const std::string& members) {
    return Group(R"({"Group":"ACC","Spell":{"Episodes":[{"Id":"1",)" + members +
                 R"(}]},"ExtraEpisodeItems":["ACCDays"]})");
  }
};

TEST_F(ACCMethod, SpellWithoutEpisodesSucceeds) {
  ModeReply reply = Group(R"({"Group":"ACC","Spell":{}})");
  EXPECT_EQ(reply.text(), R"({"Success":true,"Episodes":[]})");
}

TEST_F(ACCMethod, PeriodLengthFromDates) {
  struct Case {
    const char* dates;  // request members, or "" for none
    const char* length;
    const char* flag;
  };
  const Case cases[] = {
      {R"("CC_Start_Date":"20170401","CC_Discharge_Date":"20170401")", "1", kAbsent},
      {R"("CC_Start_Date":"20170331","CC_Discharge_Date":"20170401")", "2", kAbsent},
      {R"("CC_Start_Date":"20160228","CC_Discharge_Date":"20160301")", "3", kAbsent},
      {R"("CC_Start_Date":"20170228","CC_Discharge_Date":"20170301")", "2", kAbsent},
      {R"("CC_Start_Date":"20000228","CC_Discharge_Date":"20000301")", "3", kAbsent},
      {R"("CC_Start_Date":"19000228","CC_Discharge_Date":"19000301")", "2", kAbsent},
      {R"("CC_Start_Date":"20161231","CC_Discharge_Date":"20170101")", "2", kAbsent},
      {R"("CC_Start_Date":"20170402","CC_Discharge_Date":"20170401")", "-1", "F"},
      {R"("CC_Start_Date":"","CC_Discharge_Date":"20170401")", "-1", "F"},
      {R"("CC_Discharge_Date":"20170401")", "-1", "F"},
      {R"("CC_Start_Date":"20170401")", "-1", "F"},
      {R"("CC_Start_Date":"20170230","CC_Discharge_Date":"20170301")", "-1", "F"},
      {R"("CC_Start_Date":"20170401","CC_Discharge_Date":"20170431")", "-1", "F"},
      {R"("CC_Start_Date":"19000229","CC_Discharge_Date":"19000301")", "-1", "F"},
      {R"("CC_Start_Date":"15821231","CC_Discharge_Date":"15830101")", "-1", "F"},
      // Texts that are not eight characters, or whose parts hold no number, give a difference of 0.
      {R"("CC_Start_Date":"2017-04-01","CC_Discharge_Date":"2017-04-09")", "1", kAbsent},
      {R"("CC_Start_Date":"20170401","CC_Discharge_Date":"201704090")", "1", kAbsent},
      {R"("CC_Start_Date":"2017AB01","CC_Discharge_Date":"20170409")", "1", kAbsent},
      // Each part is read atoi-style: " 4" is month 4.
      {R"("CC_Start_Date":"2017 401","CC_Discharge_Date":"20170402")", "2", kAbsent},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupPeriod(std::string(R"("ACC_CCUF":"02",)") + c.dates);
    EXPECT_EQ(reply.Item(0, "Calc_CC_Days"), c.length) << c.dates;
    EXPECT_EQ(reply.Item(0, "Flag"), c.flag) << c.dates;
    EXPECT_TRUE(reply.EpisodeSuccess(0)) << c.dates;
  }
}

TEST_F(ACCMethod, FlagFromDayCounts) {
  struct Case {
    const char* counts;
    const char* flag;
  };
  // A five-day period throughout.
  const Case cases[] = {
      {R"("CCL2D":"3","CCL3D":"2")", kAbsent},
      {R"("CCL2D":"3","CCL3D":"3")", "F"},            // care level days above length
      {R"("CCL2D":"+3","CCL3D":"3")", "F"},           // a sign is read
      {R"("CCL2D":"3","BRSD":"2","ARSD":"2")", "F"},  // CCL total below BRSD + ARSD
      {R"("CCL2D":"4","CCL3D":"0","BRSD":"2","ARSD":"2")", kAbsent},
      {R"("CCL2D":"3","CCL3D":"2","BRSD":"3","ARSD":"3")", "F"},  // length below BRSD + ARSD
      {R"("BRSD":"x")", kAbsent},  // replaced by "0" before it is counted
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupPeriod(std::string(R"("ACC_CCUF":"02",)") + c.counts +
                                  R"(,"CC_Start_Date":"20170401","CC_Discharge_Date":"20170405")");
    EXPECT_EQ(reply.Item(0, "Calc_CC_Days"), "5") << c.counts;
    EXPECT_EQ(reply.Item(0, "Flag"), c.flag) << c.counts;
  }
}

TEST_F(ACCMethod, FlagSentWithTheRequestIsNeverCleared) {
  ModeReply reply = GroupPeriod(
      R"("ACC_CCUF":"02","Flag":"F","CC_Start_Date":"20170401","CC_Discharge_Date":"20170401")");
  EXPECT_EQ(reply.Item(0, "Flag"), "F");
}

TEST_F(ACCMethod, DayCountsGatheredInFixedOrderAfterValidation) {
  ModeReply reply = GroupPeriod(
      R"("ACC_CCUF":"02","CCL3D":"10","CCL2D":"9","LSD":"8","DSD":"7","NSD":"6","RSD":"5",)"
      R"("BRSD":"x","ACSD":"2","BCSD":"1")");
  EXPECT_EQ(reply.Array(0, "ACCDays"),
            (std::vector<std::string>{"1", "2", "0", "", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(reply.Errors(0), (std::vector<std::string>{"BRSD|is invalid|x|"}));
  EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z");
  EXPECT_FALSE(reply.EpisodeSuccess(0));
  EXPECT_FALSE(reply.success());
}

TEST_F(ACCMethod, InvalidCountsWithoutDefaultKeepTheirValue) {
  ModeReply reply = GroupPeriod(R"("ACC_CCUF":"02","BCSD":"99","ACCDays":["sent"])");
  EXPECT_EQ(reply.Array(0, "ACCDays"),
            (std::vector<std::string>{"sent", "99", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(reply.Errors(0), (std::vector<std::string>{"BCSD|is invalid|99|"}));
}

TEST_F(ACCMethod, HrgFromUnitFunctionTriggers) {
  struct Case {
    const char* members;
    const char* hrg;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {R"("ACC_CCUF":"01","CCL3D":"2")", "XC01Z", {}},
      {R"("ACC_CCUF":"01","CCL3D":"0","CCL2D":"2")", "XC07Z", {}},
      {R"("ACC_CCUF":"02")", kAbsent, {}},
      {R"("ACC_CCUF":"03")", "UZ01Z", {"ACC_CCUF|UZ13 - ACC grouping error|03|"}},
      {R"("ACC_CCUF":"09")", "UZ01Z", {"ACC_CCUF|is invalid|09|"}},
      {R"("BCSD":"1")", "UZ01Z", {"ACC_CCUF|is blank||"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupPeriod(std::string(c.members) +
                                  R"(,"CC_Start_Date":"20170401","CC_Discharge_Date":"20170405")");
    EXPECT_EQ(reply.Item(0, "HRG"), c.hrg) << c.members;
    EXPECT_EQ(reply.Errors(0), c.errors) << c.members;
    EXPECT_EQ(reply.EpisodeSuccess(0), c.errors.empty()) << c.members;
    EXPECT_EQ(reply.Item(0, "Calc_CC_Days"), "5") << c.members;
  }
}

TEST_F(ACCMethod, EveryEpisodeIsGroupedAndOneFailureFailsTheSpell) {
  ModeReply reply =
      Group(R"({"Group":"ACC","Spell":{"Episodes":[{"Id":"1","ACC_CCUF":"01","CCL3D":"1"},)"
            R"({"Id":"2","ACC_CCUF":"03"}]}})");
  ASSERT_EQ(reply.episodeCount(), 2u);
  EXPECT_EQ(reply.Item(0, "HRG"), "XC01Z");
  EXPECT_TRUE(reply.EpisodeSuccess(0));
  EXPECT_EQ(reply.Item(1, "HRG"), "UZ01Z");
  EXPECT_FALSE(reply.EpisodeSuccess(1));
  EXPECT_FALSE(reply.success());
  EXPECT_TRUE(reply.SpellErrors().empty());
}

// On the modes-bare fixture (no "Approach" list) Initialise stops after creating the validator,
// whose only check is "ACC_CCUF": no HRG is assigned, but the day counts, length and flag are.
TEST(ACCMethodUninitialised, StillGathersCountsAndLength) {
  PrepareFixture("modes-bare");
  EXPECT_EQ(Mode("ACC").InitialiseProblem(), "no \"Approach\" list");
  ModeReply reply =
      Group(R"({"Group":"ACC","Spell":{"Episodes":[{"Id":"1","ACC_CCUF":"01","BRSD":"x",)"
            R"("CC_Start_Date":"20170401","CC_Discharge_Date":"20170402"}]},)"
            R"("ExtraEpisodeItems":["HRG","Calc_CC_Days","Flag","ACCDays"]})");
  EXPECT_EQ(reply.Item(0, "HRG"), kAbsent);
  EXPECT_EQ(reply.Item(0, "Calc_CC_Days"), "2");
  EXPECT_EQ(reply.Item(0, "Flag"), kAbsent);  // unchecked "x" counts as 0
  EXPECT_EQ(reply.Array(0, "ACCDays"),
            (std::vector<std::string>{"", "", "x", "", "", "", "", "", "", ""}));
  EXPECT_TRUE(reply.success());
}

}  // namespace
}  // namespace veltra::testing

// The paediatric critical care method, end to end through the grouper CS_Process uses on the
// modes-pcc fixture. Ranks in "PCCHier": 57 and 58 (6), 13 (5), 61 (4), 52 and 53 (3), 50 (2), 60
// and 99 (1), 70 (0). First stage: 13 XB05Z, 50 XB04Z, 52 and 53 XB06Z, 57 XB07Z, 58 XB08Z, 60
// "XB", 99 XB09Z (error code E9), 61 XA02Z when the procedure after the gate position is X20, else
// XA01Z. Second stage by stem: XA01 gives XA01A with diagnosis A01, else XA01B; XB05 gives XB05A;
// XB gives XB00Z.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modes/mode_reply.h"

namespace veltra::testing {
namespace {

using Texts = std::vector<std::string>;

// One day of the period 1 to 30 April 2017, with valid unit function and discharge method.
std::string Day(int dayOfMonth, const std::string& members) {
  const int dayOfApril = dayOfMonth % 30 + 1;
  const std::string date =
      std::string("201704") + (dayOfApril < 10 ? "0" : "") + std::to_string(dayOfApril);
  std::string day =
      R"({"CCDate":")" + date + R"(","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"1")";
  if (!members.empty()) day += "," + members;
  return day + "}";
}

ModeReply GroupDays(const std::vector<std::string>& days) {
  std::string request = R"({"Group":"PCC","Spell":{"Episodes":[)";
  for (std::size_t i = 0; i < days.size(); ++i) request += (i ? "," : "") + days[i];
  return Group(request + R"(]},"ExtraEpisodeItems":["CCAC","DISMETH","Diagnosis","Procedure"]})");
}

// The same activity codes on `count` consecutive days.
std::vector<std::string> SameDays(int count, const std::string& members) {
  std::vector<std::string> days;
  for (int i = 0; i < count; ++i) days.push_back(Day(i, members));
  return days;
}

class PCCMethod : public ::testing::Test {
 protected:
  void SetUp() override { PrepareFixture("modes-pcc"); }
};

TEST_F(PCCMethod, SpellWithoutEpisodesSucceeds) {
  EXPECT_EQ(Group(R"({"Group":"PCC","Spell":{}})").text(), R"({"Success":true,"Episodes":[]})");
}

TEST_F(PCCMethod, DayHrgFromDominantCodeThroughTwoStages) {
  struct Case {
    const char* members;
    const char* hrg;
    Texts ccac;
  };
  const Case cases[] = {
      {"", "XB09Z", {"99"}},  // absent "CCAC" gets "99"
      {R"("CCAC":[])", "XB09Z", {"99"}},
      {R"("CCAC":[""])", "XB09Z", {"", "99"}},
      {R"("CCAC":["52"])", "XB06Z", {"52"}},             // no "XB06" stem: first stage stays
      {R"("CCAC":["13"])", "XB05A", {"13"}},             // refined by the stem "XB05"
      {R"("CCAC":["60"])", "XB00Z", {"60"}},             // an HRG shorter than four characters
      {R"("CCAC":["52","50"])", "XB06Z", {"52", "50"}},  // the higher rank wins
      {R"("CCAC":["50","52"])", "XB06Z", {"50", "52"}},
      {R"("CCAC":["70"])", kAbsent, {"70"}},  // rank 0 never wins
      {R"("CCAC":["61"],"Diagnosis":["a01"])", "XA01A", {"61"}},
      {R"("CCAC":["61"],"Diagnosis":["B02"])", "XA01B", {"61"}},
      // The gate points at the procedure in the dominant code's position.
      {R"("CCAC":["61"],"Procedure":["X10","X20"])", "XA02Z", {"61"}},
      {R"("CCAC":["52","61"],"Procedure":["X10","X20"])", "XA01B", {"52", "61"}},
      {R"("CCAC":["52","61"],"Procedure":["X10","X10","x20"])", "XA02Z", {"52", "61"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupDays({Day(0, c.members)});
    EXPECT_EQ(reply.Item(0, "HRG"), c.hrg) << c.members;
    EXPECT_EQ(reply.Array(0, "CCAC"), c.ccac) << c.members;
    EXPECT_TRUE(reply.EpisodeSuccess(0)) << c.members;
    EXPECT_TRUE(reply.success()) << c.members;
  }
}

TEST_F(PCCMethod, DominantCodeAndGateItems) {
  struct Case {
    Texts ccac;
    const char* dominant;
    const char* position;
  };
  const Case cases[] = {
      {{"52", "61"}, "61", "1"},
      {{"53", "52"}, "53", "0"},  // equal ranks keep the first
      {{"52", "53"}, "52", "0"},
      {{"70", "", "60", "99"}, "60", "2"},
  };
  for (const Case& c : cases) {
    SpellRecord spell;
    DataRecord& day = spell.episodes.emplace_back();
    for (const char* name : {"CCDate", "DISDATE"}) day.SetItem(name, "20170401");
    day.SetItem("PCC_CCUF", "P1");
    day.SetItem("DISMETH", "1");
    day.Array("CCAC") = c.ccac;
    ASSERT_TRUE(Mode("PCC").Group(spell));
    EXPECT_EQ(day.ItemText("DomCC"), c.dominant);
    EXPECT_EQ(day.ItemText("GateTriggerPos"), c.position);
    EXPECT_EQ(day.ItemText("GateTriggerField"), "Procedure");
  }
}

TEST_F(PCCMethod, FirstStageErrorCodeIsKept) {
  SpellRecord spell;
  DataRecord& day = spell.episodes.emplace_back();
  for (const char* name : {"CCDate", "DISDATE"}) day.SetItem(name, "20170401");
  day.SetItem("PCC_CCUF", "P1");
  day.SetItem("DISMETH", "1");
  ASSERT_TRUE(Mode("PCC").Group(spell));
  EXPECT_EQ(day.ItemText("HRG"), "XB09Z");
  EXPECT_EQ(day.ItemText("HRG_ERROR"), "E9");
  EXPECT_TRUE(day.success);
}

TEST_F(PCCMethod, Code13StaysOnSevenDaysOfTheSpell) {
  std::vector<std::string> days = {Day(0, R"("CCAC":["13","13"])"), Day(1, R"("CCAC":["50"])")};
  for (int i = 2; i < 8; ++i) days.push_back(Day(i, R"("CCAC":["13"])"));
  days.push_back(Day(8, R"("CCAC":["13","50"])"));
  days.push_back(Day(9, R"("CCAC":["13"])"));
  ModeReply reply = GroupDays(days);
  EXPECT_EQ(reply.Array(0, "CCAC"), (Texts{"13", "13"}));
  EXPECT_EQ(reply.Item(0, "HRG"), "XB05A");
  for (int i = 2; i < 8; ++i) EXPECT_EQ(reply.Array(i, "CCAC"), (Texts{"13"})) << i;
  EXPECT_EQ(reply.Array(8, "CCAC"), (Texts{"", "50"}));
  EXPECT_EQ(reply.Item(8, "HRG"), "XB04Z");
  EXPECT_EQ(reply.Array(9, "CCAC"), (Texts{"", "99"}));
  EXPECT_EQ(reply.Item(9, "HRG"), "XB09Z");
  EXPECT_TRUE(reply.success());
}

TEST_F(PCCMethod, DischargeMethod4StandsOnlyOnTheDischargeDate) {
  ModeReply reply = GroupDays({
      R"({"CCDate":"20170429","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"4"})",
      R"({"CCDate":"20170430","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"4"})",
      R"({"CCDate":"20170429","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"1"})",
  });
  EXPECT_EQ(reply.Item(0, "DISMETH"), "9");
  EXPECT_EQ(reply.Item(1, "DISMETH"), "4");
  EXPECT_EQ(reply.Item(2, "DISMETH"), "1");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(reply.EpisodeSuccess(i)) << i;
}

TEST_F(PCCMethod, DayCheckErrors) {
  struct Case {
    const char* day;
    Texts errors;
  };
  const Case cases[] = {
      {R"({"DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"1"})", {"CCDate|is blank||"}},
      {R"({"CCDate":"","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"1"})",
       {"CCDate|is blank||"}},
      {R"({"CCDate":"20170230","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"1"})",
       {"CCDate|is invalid|20170230|"}},
      {R"({"CCDate":"2017-04-01","DISDATE":"2017043","PCC_CCUF":"P1","DISMETH":"1"})",
       {"CCDate|is invalid|2017-04-01|", "DISDATE|is invalid|2017043|"}},
      {R"({"CCDate":"20170401","DISDATE":"20170430","DISMETH":"1","CCAC":["13","12"]})",
       {"PCC_CCUF|is blank||", "CCAC|is invalid|12|1"}},
      {R"({"CCDate":"20170401","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"1",)"
       R"("Diagnosis":["b02","zz9"],"Procedure":["x10",""]})",
       {"Diagnosis|is invalid|ZZ9|1"}},
      // Only the ASCII letters change case.
      {R"({"CCDate":"20170401","DISDATE":"20170430","PCC_CCUF":"P1","DISMETH":"1",)"
       R"("Diagnosis":["b\u00e4"]})",
       {"Diagnosis|is invalid|B\xC3\xA4|0"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupDays({c.day});
    EXPECT_EQ(reply.Errors(0), c.errors) << c.day;
    EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z") << c.day;
    EXPECT_FALSE(reply.EpisodeSuccess(0)) << c.day;
    EXPECT_FALSE(reply.success()) << c.day;
  }
}

TEST_F(PCCMethod, CodesAreUpperCasedBeforeValidation) {
  ModeReply reply =
      GroupDays({Day(0, R"("CCAC":["52"],"Diagnosis":["a01","b02"],"Procedure":["x10"])"),
                 Day(1, R"("CCAC":["52"])")});
  EXPECT_EQ(reply.Array(0, "Diagnosis"), (Texts{"A01", "B02"}));
  EXPECT_EQ(reply.Array(0, "Procedure"), (Texts{"X10"}));
  EXPECT_EQ(reply.Array(1, "Diagnosis"), (Texts{}));  // created empty
  EXPECT_TRUE(reply.success());
}

TEST_F(PCCMethod, LongStayMoves52To57FromThe91stConsecutiveDay) {
  ModeReply reply = GroupDays(SameDays(92, R"("CCAC":["52"])"));
  for (int i = 0; i < 90; ++i) {
    EXPECT_EQ(reply.Array(i, "CCAC"), (Texts{"52"})) << i;
    EXPECT_EQ(reply.Item(i, "HRG"), "XB06Z") << i;
  }
  for (int i = 90; i < 92; ++i) {
    EXPECT_EQ(reply.Array(i, "CCAC"), (Texts{"57"})) << i;
    EXPECT_EQ(reply.Item(i, "HRG"), "XB07Z") << i;
  }
}

TEST_F(PCCMethod, LongStayMoves53To58OnItsOwnRun) {
  ModeReply reply = GroupDays(SameDays(91, R"("CCAC":["53","52"])"));
  EXPECT_EQ(reply.Array(89, "CCAC"), (Texts{"53", "52"}));
  EXPECT_EQ(reply.Array(90, "CCAC"), (Texts{"58", "52"}));
  EXPECT_EQ(reply.Item(90, "HRG"), "XB08Z");
}

TEST_F(PCCMethod, LongStayRunRestartsOnAnotherHrgButNotOnAnUngroupedDay) {
  // Day 46 groups to another HRG: the run starts again, so day 137 is the first moved day.
  std::vector<std::string> restarted = SameDays(45, R"("CCAC":["52"])");
  restarted.push_back(Day(45, R"("CCAC":["50"])"));
  for (int i = 0; i < 91; ++i) restarted.push_back(Day(i, R"("CCAC":["52"])"));
  ModeReply reply = GroupDays(restarted);
  EXPECT_EQ(reply.Array(135, "CCAC"), (Texts{"52"}));
  EXPECT_EQ(reply.Array(136, "CCAC"), (Texts{"57"}));

  // A day that fails its check is not grouped and leaves the run as it was; so does a day
  // without a ranked code.
  std::vector<std::string> interrupted = SameDays(45, R"("CCAC":["52"])");
  interrupted.push_back(R"({"CCDate":"20170231","DISDATE":"20170430","PCC_CCUF":"P1",)"
                        R"("DISMETH":"1","CCAC":["52"]})");
  interrupted.push_back(Day(46, R"("CCAC":["70"])"));
  for (int i = 0; i < 46; ++i) interrupted.push_back(Day(i, R"("CCAC":["52"])"));
  ModeReply kept = GroupDays(interrupted);
  EXPECT_EQ(kept.Item(45, "HRG"), "UZ01Z");
  EXPECT_EQ(kept.Array(91, "CCAC"), (Texts{"52"}));
  EXPECT_EQ(kept.Array(92, "CCAC"), (Texts{"57"}));
  EXPECT_FALSE(kept.success());
}

// On the modes-bare fixture (no "Approach" list) the gating set is not ready: days are checked
// (only "CCAC" has a list there) and rewritten, but get no HRG.
TEST(PCCMethodUninitialised, DaysAreRewrittenButNotGrouped) {
  PrepareFixture("modes-bare");
  EXPECT_EQ(Mode("PCC").InitialiseProblem(), "no \"Approach\" list");
  ModeReply reply = GroupDays({R"({"CCDate":"20170401","DISDATE":"20170430","DISMETH":"4"})"});
  EXPECT_EQ(reply.Array(0, "CCAC"), (Texts{"99"}));
  EXPECT_EQ(reply.Item(0, "DISMETH"), "9");
  EXPECT_EQ(reply.Item(0, "HRG"), kAbsent);
  EXPECT_TRUE(reply.EpisodeSuccess(0));
}

}  // namespace
}  // namespace veltra::testing

// The emergency medicine method, end to end through the grouper CS_Process uses on the modes-em
// fixture. Pairs: "I 01+T 01" VB05Z, "I 01+T 02" and "I 02+T 01" VB03Z, "I 03+T 01" VB02Z while the
// episode's HRG is VB03Z, "I 03+T 03" VB01Z for age 70, "I 24+T 01" VB09Z, "I 01+T 99" VB08Z.
// Patient groups: 10 refines to VB11Z, 20 gives UZ01Z.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/mode_reply.h"

namespace veltra::testing {
namespace {

using Texts = std::vector<std::string>;

ModeReply GroupAttendance(const std::string& members) {
  return Group(R"({"Group":"EM","Spell":{"Episodes":[{"Id":"1","Age":"30")" +
               (members.empty() ? "" : "," + members) +
               R"(}]},"ExtraEpisodeItems":["Invest","Treat"]})");
}

class EMMethod : public ::testing::Test {
 protected:
  void SetUp() override { PrepareFixture("modes-em"); }
};

TEST_F(EMMethod, SpellWithoutEpisodesSucceeds) {
  EXPECT_EQ(Group(R"({"Group":"EM","Spell":{}})").text(), R"({"Success":true,"Episodes":[]})");
}

TEST_F(EMMethod, LowestHrgOverAllPairs) {
  struct Case {
    const char* members;
    const char* hrg;
  };
  const Case cases[] = {
      {R"("Invest":["01"],"Treat":["01"])", "VB05Z"},
      {R"("Invest":["01"],"Treat":["01","02"])", "VB03Z"},  // a later, lower HRG wins
      {R"("Invest":["02","01"],"Treat":["01"])", "VB03Z"},
      {R"("Invest":["01","03"],"Treat":["02","01"])", "VB02Z"},  // a later pair sees the HRG so far
      {R"("Invest":["03"],"Treat":["01"])", "UZ01Z"},            // ... which it needs
      {R"("Invest":["03"],"Treat":["03"],"Age":"70")", "VB01Z"},
      {R"("Invest":["03"],"Treat":["03"])", "UZ01Z"},
      {R"("Invest":["02"],"Treat":["02"])", "UZ01Z"},                // a pair without triggers
      {R"("Invest":["01"],"Treat":["01"],"HRG":"VA00Z")", "VA00Z"},  // a sent HRG takes part
      {R"("Invest":["01"],"Treat":["01"],"HRG":"VC00Z")", "VB05Z"},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupAttendance(c.members);
    EXPECT_EQ(reply.Item(0, "HRG"), c.hrg) << c.members;
    EXPECT_TRUE(reply.Errors(0).empty()) << c.members;
    EXPECT_EQ(reply.EpisodeSuccess(0), std::string(c.hrg) != "UZ01Z") << c.members;
    EXPECT_EQ(reply.success(), std::string(c.hrg) != "UZ01Z") << c.members;
  }
}

TEST_F(EMMethod, PairOfTheChosenHrgFirstAmongEquals) {
  struct Case {
    Texts invest;
    Texts treat;
    const char* hrg;
    const char* investigation;
    const char* treatment;
  };
  const Case cases[] = {
      {{"01"}, {"01", "02"}, "VB03Z", "01", "02"},
      {{"01", "02"}, {"02", "01"}, "VB03Z", "01", "02"},  // "I 02+T 01" ties and is not taken
      {{"02", "01"}, {"01", "02"}, "VB03Z", "02", "01"},
  };
  for (const Case& c : cases) {
    SpellRecord spell;
    DataRecord& attendance = spell.episodes.emplace_back();
    attendance.SetItem("Age", "30");
    attendance.Array("Invest") = c.invest;
    attendance.Array("Treat") = c.treat;
    ASSERT_TRUE(Mode("EM").Group(spell));
    EXPECT_EQ(attendance.ItemText("HRG"), c.hrg);
    EXPECT_EQ(attendance.ItemText("PINV"), c.investigation);
    EXPECT_EQ(attendance.ItemText("PTRE"), c.treatment);
  }
}

TEST_F(EMMethod, MissingInvestigationsOrTreatmentsAreFilledIn) {
  ModeReply noInvestigation = GroupAttendance(R"("Invest":[],"Treat":["01"])");
  EXPECT_EQ(noInvestigation.Array(0, "Invest"), (Texts{"24"}));
  EXPECT_EQ(noInvestigation.Item(0, "HRG"), "VB09Z");

  ModeReply noTreatment = GroupAttendance(R"("Invest":["01"])");
  EXPECT_EQ(noTreatment.Array(0, "Treat"), (Texts{"99"}));
  EXPECT_EQ(noTreatment.Item(0, "HRG"), "VB08Z");
  EXPECT_TRUE(noTreatment.success());
}

TEST_F(EMMethod, NeitherInvestigationsNorTreatments) {
  ModeReply reply = GroupAttendance("");
  EXPECT_EQ(reply.Errors(0), (Texts{"Invest|is blank||0", "Treat|is blank||0"}));
  EXPECT_EQ(reply.Array(0, "Invest"), (Texts{}));
  EXPECT_EQ(reply.Array(0, "Treat"), (Texts{}));
  EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z");
  EXPECT_FALSE(reply.EpisodeSuccess(0));
  EXPECT_FALSE(reply.success());
}

TEST_F(EMMethod, ValidationErrorsStopGrouping) {
  struct Case {
    const char* members;
    Texts errors;
  };
  const Case cases[] = {
      {R"("Invest":["01"],"Treat":["01"],"Age":"200")", {"Age|is invalid|200|"}},
      {R"("Invest":["01"],"Treat":["01"],"Age":"")", {"Age|is blank||"}},
      {R"("Invest":["01","07"],"Treat":["01"])", {"Invest|is invalid|07|1"}},
      {R"("Invest":["01"],"Treat":["01"],"AEPatGroup":"99")", {"AEPatGroup|is invalid|99|"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupAttendance(c.members);
    EXPECT_EQ(reply.Errors(0), c.errors) << c.members;
    EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z") << c.members;
    EXPECT_FALSE(reply.EpisodeSuccess(0)) << c.members;
  }
}

TEST_F(EMMethod, PatientGroupRefinement) {
  struct Case {
    const char* group;
    const char* hrg;
  };
  const Case cases[] = {
      {"10", "VB11Z"},
      {"20", "VB03Z"},  // a refinement to UZ01Z is ignored
      {"30", "VB03Z"},  // no trigger for the group
      {"", "VB03Z"},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupAttendance(
        std::string(R"("Invest":["02"],"Treat":["01"],"AEPatGroup":")") + c.group + "\"");
    EXPECT_EQ(reply.Item(0, "HRG"), c.hrg) << c.group;
    EXPECT_TRUE(reply.EpisodeSuccess(0)) << c.group;
  }
  // No pair matched: nothing to refine.
  EXPECT_EQ(GroupAttendance(R"("Invest":["02"],"Treat":["02"],"AEPatGroup":"10")").Item(0, "HRG"),
            "UZ01Z");
}

TEST_F(EMMethod, OneFailingEpisodeFailsTheSpell) {
  ModeReply reply = Group(
      R"({"Group":"EM","Spell":{"Episodes":[{"Id":"1","Age":"30","Invest":["01"],"Treat":["01"]},)"
      R"({"Id":"2","Age":"30"}]}})");
  ASSERT_EQ(reply.episodeCount(), 2u);
  EXPECT_EQ(reply.Item(0, "HRG"), "VB05Z");
  EXPECT_TRUE(reply.EpisodeSuccess(0));
  EXPECT_EQ(reply.Item(1, "HRG"), "UZ01Z");
  EXPECT_FALSE(reply.EpisodeSuccess(1));
  EXPECT_FALSE(reply.success());
}

// On the modes-bare fixture (no "EM" stage) Initialise stops before it creates the validator: the
// preparation of every attendance fails.
TEST(EMMethodUninitialised, EveryAttendanceGetsTheErrorHrg) {
  PrepareFixture("modes-bare");
  EXPECT_EQ(Mode("EM").InitialiseProblem(), "no trigger stage \"EM\"");
  ModeReply reply = Group(
      R"({"Group":"EM","Spell":{"Episodes":[{"Id":"1","Age":"30","Invest":["01"],"Treat":["01"]}]},)"
      R"("ExtraEpisodeItems":["HRG"]})");
  EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z");
  EXPECT_TRUE(reply.Errors(0).empty());
  EXPECT_FALSE(reply.EpisodeSuccess(0));
  EXPECT_FALSE(reply.success());
}

}  // namespace
}  // namespace veltra::testing

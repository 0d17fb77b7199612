// The neonatal critical care method, end to end through the grouper CS_Process uses on the
// modes-ncc fixture. Ranks in "NCCHier": 12 (7), 11 (6), 10 (5), 03 (4), 01 (3), 09 (2), 99 (0), 05
// (-1). Triggers: 99 XA05Z, 09 XA04Z, 01 XA03Z, 03 XA02A when the code after the dominant one is 01
// else XA02Z, 05 XA09Z, 10 the UZ11 outcome, 11 the UZ21 outcome, 12 XA01Z with error code W1.
#include "modes/ncc_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "modes/mode_reply.h"

namespace veltra::testing {
namespace {

using Texts = std::vector<std::string>;

// A valid day; `members` are added after the defaults and replace them (later members win).
std::string Day(const std::string& members) {
  std::string day = R"({"CCDate":"20170401","DISDATE":"20170410","NCC_CCUF":"14","Age_days":"5",)"
                    R"("DISMETH":"1","GestLen":"40","PerWt":"3.5")";
  if (!members.empty()) day += "," + members;
  return day + "}";
}

ModeReply GroupDays(const std::vector<std::string>& days) {
  std::string request = R"({"Group":"NCC","Spell":{"Episodes":[)";
  for (std::size_t i = 0; i < days.size(); ++i) request += (i ? "," : "") + days[i];
  return Group(request +
               R"(]},"ExtraEpisodeItems":["CCAC","PerWtBand","Age_days","GroupingMethodFlag"]})");
}

class NCCMethod : public ::testing::Test {
 protected:
  void SetUp() override { PrepareFixture("modes-ncc"); }
};

TEST(NCCWeightBand, FormThresholdsAndCopies) {
  struct Case {
    const char* weight;
    const char* band;
  };
  const Case cases[] = {
      {"1.5", "0001_2000"},
      {"2", "0001_2000"},
      {"2.000", "0001_2000"},
      {".5", "0001_2000"},
      {"0.001", "0001_2000"},
      {"2.001", "2001_9999"},
      {"9.999", "2001_9999"},
      {"5.", "2001_9999"},
      {"002.5", "2001_9999"},
      {"10", "10"},
      {"10.000", "10.000"},
      {"0", "0"},
      {"0.0", "0.0"},
      {"1.2345", "1.2345"},
      {"1000", "1000"},
      {"", ""},
      {".", "."},
      {"1..5", "1..5"},
      {"-1", "-1"},
      {" 1.5", " 1.5"},
      {"1.5kg", "1.5kg"},
      {"1,5", "1,5"},
      {"999.999", "999.999"},
  };
  for (const Case& c : cases) EXPECT_EQ(WeightBand(c.weight), c.band) << c.weight;
}

TEST_F(NCCMethod, SpellWithoutEpisodesSucceeds) {
  EXPECT_EQ(Group(R"({"Group":"NCC","Spell":{}})").text(), R"({"Success":true,"Episodes":[]})");
}

TEST_F(NCCMethod, WeightBandOnTheDay) {
  struct Case {
    const char* members;
    const char* band;
    Texts errors;
  };
  const Case cases[] = {
      {R"("PerWt":"1.5")", "0001_2000", {}},
      {R"("PerWt":"10")", "10", {"PerWt|is invalid|10|"}},
      {R"("PerWt":"")", "", {"PerWt|is blank||"}},
      {R"("PerWt":"1.5","PerWtBand":"2001_9999")", "2001_9999", {}},  // never overwritten
      {R"("PerWt":"1.5","PerWtBand":"x")", "x", {"PerWt|is invalid|x|"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupDays({Day(c.members)});
    EXPECT_EQ(reply.Item(0, "PerWtBand"), c.band) << c.members;
    EXPECT_EQ(reply.Errors(0), c.errors) << c.members;
  }
  // Without a weight no band is derived; the check then creates the band empty.
  ModeReply reply = GroupDays({R"({"CCDate":"20170401","DISDATE":"20170410","NCC_CCUF":"14",)"
                               R"("Age_days":"5","DISMETH":"1","GestLen":"40"})"});
  EXPECT_EQ(reply.Item(0, "PerWtBand"), "");
  EXPECT_EQ(reply.Errors(0), (Texts{"PerWt|is blank||"}));
}

TEST_F(NCCMethod, SupplementaryCodesInOrder) {
  struct Case {
    const char* members;
    Texts ccac;
  };
  const Case cases[] = {
      {R"("GestLen":"33","Age_days":"10")", {"99", "09"}},
      {R"("GestLen":"34","Age_days":"7")", {"99", "09"}},
      {R"("GestLen":"34","Age_days":"8")", {"99"}},
      {R"("GestLen":"35","Age_days":"2")", {"99", "09"}},
      {R"("GestLen":"35","Age_days":"3")", {"99"}},
      {R"("GestLen":"36","Age_days":"2","PerWt":"1.5")", {"99", "09"}},
      {R"("GestLen":"36","Age_days":"2")", {"99"}},
      {R"("GestLen":"36","Age_days":"3","PerWt":"1.5")", {"99"}},
      {R"("DISMETH":"4","CCDate":"20170410")", {"99", "01"}},
      {R"("DISMETH":"4")", {"99"}},
      {R"("DISMETH":"1","CCDate":"20170410")", {"99"}},
      {R"("NCC_CCUF":"13","CCAC":["03"])", {"03", "01"}},
      {R"("NCC_CCUF":"14","CCAC":["03"])", {"03"}},
      {R"("GestLen":"30","DISMETH":"4","CCDate":"20170410","CCAC":[])", {"99", "09", "01"}},
      {R"("GestLen":"30","NCC_CCUF":"13","CCAC":["01","03"])", {"01", "03", "09", "01"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupDays({Day(c.members)});
    EXPECT_EQ(reply.Array(0, "CCAC"), c.ccac) << c.members;
    EXPECT_TRUE(reply.Errors(0).empty()) << c.members;
  }
}

TEST_F(NCCMethod, DayThatFailsItsCheckGetsNoCodes) {
  struct Case {
    const char* members;
    Texts errors;
  };
  const Case cases[] = {
      {R"("Age_days":"abc","GestLen":"30")", {"Age_days|is invalid|abc|"}},
      {R"("GestLen":"99")", {"GestLen|is invalid|99|"}},
      {R"("CCDate":"20170431")", {"CCDate|is invalid|20170431|"}},
      {R"("DISDATE":"")", {"DISDATE|is blank||"}},
      {R"("NCC_CCUF":"")", {"NCC_CCUF|is blank||"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupDays({Day(c.members)});
    EXPECT_EQ(reply.Errors(0), c.errors) << c.members;
    EXPECT_EQ(reply.Array(0, "CCAC"), (Texts{})) << c.members;
    EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z") << c.members;
    EXPECT_EQ(reply.Item(0, "GroupingMethodFlag"), "U") << c.members;
    EXPECT_FALSE(reply.EpisodeSuccess(0)) << c.members;
    EXPECT_TRUE(reply.success()) << c.members;  // day errors leave the spell successful
  }
  EXPECT_EQ(GroupDays({Day(R"("Age_days":"abc")")}).Item(0, "Age_days"), "0");
}

TEST_F(NCCMethod, HrgFromDominantCode) {
  struct Case {
    const char* members;
    const char* hrg;
    Texts errors;
  };
  const Case cases[] = {
      {"", "XA05Z", {}},  // "99" alone ranks 0, which wins
      {R"("CCAC":["09","01"])", "XA03Z", {}},
      {R"("CCAC":["01","09"])", "XA03Z", {}},
      {R"("CCAC":["03"])", "XA02Z", {}},
      {R"("CCAC":["03"],"NCC_CCUF":"13")", "XA02A", {}},  // the gate sees the appended "01"
      {R"("CCAC":["05"])", kAbsent, {}},                  // ranked -1: never dominant
      {R"("CCAC":["12"])", "XA01Z", {}},
      {R"("CCAC":["10"])", "UZ01Z", {"CCAC|UZ11 - Neonatal Critical Care Error|10|0"}},
      {R"("CCAC":["99","11"])", "UZ01Z", {"CCAC|UZ21 - CCAC Inappropriate for NCC|11|1"}},
  };
  for (const Case& c : cases) {
    ModeReply reply = GroupDays({Day(c.members)});
    EXPECT_EQ(reply.Item(0, "HRG"), c.hrg) << c.members;
    EXPECT_EQ(reply.Errors(0), c.errors) << c.members;
    EXPECT_EQ(reply.EpisodeSuccess(0), c.errors.empty()) << c.members;
    EXPECT_EQ(reply.Item(0, "GroupingMethodFlag"), c.errors.empty() ? kAbsent : "U") << c.members;
    EXPECT_TRUE(reply.success()) << c.members;
  }
}

TEST_F(NCCMethod, DominantCodeGateItemsAndOtherErrorCodes) {
  SpellRecord spell;
  DataRecord& day = spell.episodes.emplace_back();
  const std::pair<const char*, const char*> items[] = {
      {"CCDate", "20170401"}, {"DISDATE", "20170410"}, {"NCC_CCUF", "14"}, {"Age_days", "5"},
      {"DISMETH", "1"},       {"GestLen", "40"},       {"PerWt", "3.5"}};
  for (const auto& [name, value] : items) day.SetItem(name, value);
  day.Array("CCAC") = {"99", "05", "12", "11"};
  ASSERT_TRUE(Mode("NCC").Group(spell));
  EXPECT_EQ(day.ItemText("DomCC"), "12");
  EXPECT_EQ(day.ItemText("GateTriggerField"), "CCAC");
  EXPECT_EQ(day.ItemText("GateTriggerPos"), "2");
  EXPECT_EQ(day.ItemText("HRG"), "XA01Z");
  EXPECT_EQ(day.ItemText("HRG_ERROR"), "W1");
  EXPECT_TRUE(day.success);
}

TEST_F(NCCMethod, DaysAreIndependentAndSpellSucceedsDespiteDayErrors) {
  ModeReply reply = GroupDays({Day(R"("CCAC":["10"])"), Day(""), Day(R"("GestLen":"")")});
  ASSERT_EQ(reply.episodeCount(), 3u);
  EXPECT_EQ(reply.Item(0, "HRG"), "UZ01Z");
  EXPECT_EQ(reply.Item(1, "HRG"), "XA05Z");
  EXPECT_TRUE(reply.EpisodeSuccess(1));
  EXPECT_EQ(reply.Errors(2), (Texts{"GestLen|is blank||"}));
  EXPECT_TRUE(reply.success());
}

// On the modes-bare fixture (no "Approach" list) the gating set is not ready: supplementary codes
// are still added, but no day gets an HRG.
TEST(NCCMethodUninitialised, CodesAddedButNoHrg) {
  PrepareFixture("modes-bare");
  EXPECT_EQ(Mode("NCC").InitialiseProblem(), "no \"Approach\" list");
  ModeReply reply = GroupDays({R"({"CCDate":"20170401","DISDATE":"20170401","DISMETH":"4",)"
                               R"("GestLen":"30","PerWt":"1.5"})"});
  EXPECT_EQ(reply.Array(0, "CCAC"), (Texts{"99", "09", "01"}));
  EXPECT_EQ(reply.Item(0, "PerWtBand"), "0001_2000");
  EXPECT_EQ(reply.Item(0, "HRG"), kAbsent);
  EXPECT_TRUE(reply.EpisodeSuccess(0));
}

}  // namespace
}  // namespace veltra::testing

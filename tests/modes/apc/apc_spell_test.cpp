// The admitted care method on spells of several episodes (and of none), end to end through
// the grouper CS_Process uses, on the apc-main fixture: consistency, pooling, the dominant episode,
// the spell chain and the spell items.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apc_request.h"

namespace veltra::testing {
namespace {

class APCSpellTest : public ::testing::Test {
 protected:
  void SetUp() override { PrepareApcFixture(); }

  static ApcReply GroupSpell(std::vector<ApcEpisode> episodes, Texts extraSpellItems = {},
                             ApcEpisode spell = ApcEpisode().Set("Id", "S1")) {
    ApcRequest request;
    request.spell = std::move(spell);
    request.episodes = std::move(episodes);
    request.extraSpellItems = std::move(extraSpellItems);
    ApcReply reply(request);
    EXPECT_TRUE(reply.Parsed()) << reply.text();
    return reply;
  }

  static std::vector<ApcEpisode> ValidEpisodes(std::size_t count) {
    std::vector<ApcEpisode> episodes;
    for (std::size_t i = 1; i <= count; ++i) episodes.push_back(ValidEpisode(std::to_string(i)));
    return episodes;
  }

  static Texts ReportFlags(const ApcReply& reply) {
    Texts flags;
    for (std::size_t i = 0; i < reply.EpisodeCount(); ++i) {
      flags.push_back(reply.EpisodeItem(i, "SpellReportFlag").value_or("absent"));
    }
    return flags;
  }
};

TEST_F(APCSpellTest, AConsistentSpellGroupsOnItsPooledCodes) {
  std::vector<ApcEpisode> episodes = ValidEpisodes(2);
  episodes[0].Set("EpiDur", "8").Set("CRITICALCAREDAYS", "2");
  episodes[1].Set("EpiDur", "7");
  ApcReply reply = GroupSpell(episodes, {"SpellEpiDurValue", "Age", "ADMIMETH", "DISMETH"});
  EXPECT_TRUE(reply.Success());
  EXPECT_EQ(reply.Errors(), std::vector<ErrorText>{});
  EXPECT_EQ(reply.Item("Id"), "S1");
  EXPECT_EQ(reply.Item("HRG"), "DA01A");
  EXPECT_EQ(reply.Item("GroupingMethodFlag"), "D");
  EXPECT_EQ(reply.Item("PDiag"), "A011");
  EXPECT_EQ(reply.Item("SDiag"), std::nullopt);
  EXPECT_EQ(reply.Item("EpiCount"), "2");
  EXPECT_EQ(reply.Item("EpiDur"), "13");
  EXPECT_EQ(reply.Item("SpellEpiDurValue"), "15");
  EXPECT_EQ(reply.Item("CRITICALCAREDAYS"), "2");
  EXPECT_EQ(reply.Item("SpellReportingEpiDur"), "13");
  EXPECT_EQ(reply.Item("SpellTrimpoint"), "10");
  EXPECT_EQ(reply.Item("SpellExcessBeddays"), "3");
  EXPECT_EQ(reply.Item("PBC"), "PBC01A");
  EXPECT_EQ(reply.Array("SpellSSC"), Texts{});
  EXPECT_EQ(reply.Item("Age"), "40");
  EXPECT_EQ(reply.Item("ADMIMETH"), "11");
  EXPECT_EQ(reply.Item("DISMETH"), "1");
  EXPECT_EQ(ReportFlags(reply), (Texts{"1", "0"}));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(reply.EpisodeSuccess(i));
    EXPECT_EQ(reply.EpisodeItem(i, "HRG"), "DA01A");
  }
}

TEST_F(APCSpellTest, ProceduresArePooledWithOneGapPerBlankRunAndABarBetweenEpisodes) {
  std::vector<ApcEpisode> episodes = ValidEpisodes(2);
  episodes[0].Procedures({"K101", "", "", "K102", ""});
  episodes[1].Procedures({"K103"});
  ApcReply reply = GroupSpell(episodes, {"Procedure", "ProcedureOld"});
  EXPECT_EQ(reply.Array("Procedure"), (Texts{"K101", "", "K102", "|", "K103"}));
  EXPECT_EQ(reply.Array("ProcedureOld"), (Texts{"K101", "", "", "K102", "", "K103"}));
}

struct DominanceCase {
  const char* name;
  std::vector<ApcEpisode> episodes;
  Texts reportFlags;
  Texts diagnoses;
  const char* hrg;
  const char* flag;
};

TEST_F(APCSpellTest, TheDominantEpisodeLeadsTheSpellDiagnoses) {
  const DominanceCase cases[] = {
      {"a first episode with a trauma HRG wins over a procedure of rank 3",
       {ValidEpisode("1").Diagnoses({"S060"}),
        ValidEpisode("2").Diagnoses({"B200"}).Procedures({"P300"})},
       {"1", "0"},
       {"S060", "B200"},
       "MT01A",
       "M"},
      {"a trauma HRG of a later episode leaves the trauma route out of the spell chain",
       {ValidEpisode("1").Diagnoses({"B200"}),
        ValidEpisode("2").Diagnoses({"S060"}).Procedures({"P300"})},
       {"0", "1"},
       {"S060", "B200"},
       "PA30A",
       "P"},
      {"a procedure of rank 3 wins over the diagnosis ranks",
       {ValidEpisode("1").Diagnoses({"D400"}),
        ValidEpisode("2").Diagnoses({"B200"}).Procedures({"K101", "P300"})},
       {"0", "1"},
       {"B200", "D400"},
       "PA30A",
       "P"},
      {"a procedure of rank 2 leaves the choice to the diagnosis ranks",
       {ValidEpisode("1").Diagnoses({"D400"}),
        ValidEpisode("2").Diagnoses({"B200"}).Procedures({"P201"})},
       {"1", "0"},
       {"D400", "B200"},
       "PA21A",
       "P"},
      {"the highest diagnosis rank wins; each higher rank moves to the front",
       {ValidEpisode("1").Diagnoses({"A011"}), ValidEpisode("2").Diagnoses({"C300"}),
        ValidEpisode("3").Diagnoses({"D400"})},
       {"0", "0", "1"},
       {"D400", "A011", "C300"},
       "DD40A",
       "D"},
      {"without ranks the first episode reports",
       {ValidEpisode("1").Diagnoses({"B200"}), ValidEpisode("2").Diagnoses({"K500"})},
       {"1", "0"},
       {"B200", "K500"},
       "DB20A",
       "D"},
  };
  for (const DominanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ApcReply reply = GroupSpell(c.episodes, {"Diagnosis"});
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(ReportFlags(reply), c.reportFlags);
    EXPECT_EQ(reply.Array("Diagnosis"), c.diagnoses);
    EXPECT_EQ(reply.Item("PDiag"), c.diagnoses.front());
    EXPECT_EQ(reply.Item("HRG"), c.hrg);
    EXPECT_EQ(reply.Item("GroupingMethodFlag"), c.flag);
    EXPECT_TRUE(reply.Success());
  }
}

TEST_F(APCSpellTest, RepeatsOfThePrimaryAndPncoCodesAreBlankedInPlace) {
  const struct {
    Texts first, second, pooled;
  } cases[] = {
      {{"A011", "B200"}, {"A011", "K500"}, {"A011", "B200", "", "K500"}},
      // The second episode has no PNCO code, so PNCO codes go.
      {{"B200", "N100"}, {"K500"}, {"B200", "", "K500"}},
      {{"N100"}, {"K500"}, {"", "K500"}},
      // Every episode has a PNCO code, so they stay.
      {{"B200", "N100"}, {"K500", "N100"}, {"B200", "N100", "K500", "N100"}},
  };
  for (const auto& c : cases) {
    ApcReply reply =
        GroupSpell({ValidEpisode("1").Diagnoses(c.first), ValidEpisode("2").Diagnoses(c.second)},
                   {"Diagnosis"});
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.Array("Diagnosis"), c.pooled);
  }
}

TEST_F(APCSpellTest, ASpellWithoutEpisodesIsAnErrorSpell) {
  ApcReply reply = GroupSpell({});
  EXPECT_FALSE(reply.Success());
  EXPECT_EQ(reply.Errors(),
            (std::vector<ErrorText>{"|Spell exceeds 87 episodes||", "SPELL|Zero episode spell||"}));
  EXPECT_EQ(reply.Item("HRG"), "UZ01Z");
  EXPECT_EQ(reply.Item("GroupingMethodFlag"), "U");
  EXPECT_EQ(reply.Item("EpiCount"), "0");
  EXPECT_EQ(reply.EpisodeCount(), 0u);
}

TEST_F(APCSpellTest, AtMost87EpisodesMakeASpell) {
  ApcReply full = GroupSpell(ValidEpisodes(87));
  EXPECT_TRUE(full.Success());
  EXPECT_EQ(full.Errors(), std::vector<ErrorText>{});
  EXPECT_EQ(full.Item("EpiCount"), "87");

  std::vector<ApcEpisode> episodes = ValidEpisodes(88);
  episodes[1].Set("SEX", "2");
  ApcReply tooLong = GroupSpell(episodes);
  EXPECT_FALSE(tooLong.Success());
  EXPECT_EQ(tooLong.Errors(), (std::vector<ErrorText>{"|Spell exceeds 87 episodes||",
                                                      "SEX|is inconsistent in spell||"}));
  EXPECT_EQ(tooLong.Item("HRG"), "UZ01Z");
  EXPECT_EQ(tooLong.Item("EpiCount"), "88");
  ASSERT_EQ(tooLong.EpisodeCount(), 88u);
  EXPECT_TRUE(tooLong.EpisodeSuccess(87));
  EXPECT_EQ(tooLong.EpisodeItem(87, "HRG"), "DA01A");
}

TEST_F(APCSpellTest, InconsistentEpisodesGiveAnErrorSpellWhileEachEpisodeKeepsItsHrg) {
  const struct {
    const char* name;
    std::vector<ApcEpisode> episodes;
    std::vector<ErrorText> errors;
  } cases[] = {
      {"sex",
       {ValidEpisode("1"), ValidEpisode("2").Set("SEX", "2")},
       {"SEX|is inconsistent in spell||"}},
      {"sex alternating, reported once",
       {ValidEpisode("1"), ValidEpisode("2").Set("SEX", "2"), ValidEpisode("3")},
       {"SEX|is inconsistent in spell||"}},
      {"classification and admission",
       {ValidEpisode("1"),
        ValidEpisode("2").Set("CLASSPAT", "2").Set("ADMIMETH", "12").Set("ADMISORC", "51")},
       {"CLASSPAT|is inconsistent in spell||", "ADMIMETH|is inconsistent in spell||",
        "ADMISORC|is inconsistent in spell||"}},
      {"age rising by two over 100 days",
       {ValidEpisode("1").Set("EpiDur", "100"), ValidEpisode("2").Set("Age", "42")},
       {"Age|rises by more than expected in the spell||"}},
      {"age falling",
       {ValidEpisode("1"), ValidEpisode("2").Set("Age", "39")},
       {"Age|falls in episodes in the spell||"}},
      {"identifier repeated",
       {ValidEpisode("1"), ValidEpisode("2"), ValidEpisode("1")},
       {"Id|is not unique in the spell||"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApcReply reply = GroupSpell(c.episodes);
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.Errors(), c.errors);
    EXPECT_FALSE(reply.Success());
    EXPECT_EQ(reply.Item("HRG"), "UZ01Z");
    EXPECT_EQ(reply.Item("GroupingMethodFlag"), "U");
    EXPECT_EQ(reply.Array("SpellSSC"), std::nullopt);
    for (std::size_t i = 0; i < reply.EpisodeCount(); ++i) {
      EXPECT_TRUE(reply.EpisodeSuccess(i));
      EXPECT_EQ(reply.EpisodeItem(i, "HRG"), "DA01A");
    }
  }
}

TEST_F(APCSpellTest, AgeMayRiseByOneYearForEach365DaysOfTheEarlierEpisode) {
  ApcReply reply =
      GroupSpell({ValidEpisode("1").Set("EpiDur", "400"), ValidEpisode("2").Set("Age", "42")});
  EXPECT_EQ(reply.Errors(), std::vector<ErrorText>{});
  EXPECT_TRUE(reply.Success());
}

TEST_F(APCSpellTest, AFailedEpisodeFailsTheSpell) {
  ApcReply reply = GroupSpell({ValidEpisode("1"), ValidEpisode("2").Diagnoses({"R99X"})});
  EXPECT_FALSE(reply.Success());
  EXPECT_EQ(reply.Item("HRG"), "UZ01Z");
  EXPECT_TRUE(reply.EpisodeSuccess(0));
  EXPECT_FALSE(reply.EpisodeSuccess(1));
}

TEST_F(APCSpellTest, ErrorGroupsOfTheSpellChainStopTheSelectionWithoutBeingReported) {
  const struct {
    const char* name;
    std::vector<ApcEpisode> episodes;
    Texts episodeHrgs;
  } cases[] = {
      {"UZ01 on the spell's primary diagnosis",
       {ValidEpisode("1").Diagnoses({"A015"}), ValidEpisode("2").Diagnoses({"A015"})},
       {"DA15A", "DA15A"}},
      {"UZ06 on the spell's dominant procedure, whose HRG is no error group",
       {ValidEpisode("1").Diagnoses({"B200"}).Procedures({"P150"}),
        ValidEpisode("2").Diagnoses({"B200"})},
       {"PA50A", "DB20A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApcReply reply = GroupSpell(c.episodes);
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.Errors(), std::vector<ErrorText>{});
    EXPECT_EQ(reply.Item("HRG"), "UZ01Z");
    EXPECT_EQ(reply.Item("GroupingMethodFlag"), "U");
    EXPECT_FALSE(reply.Success());
    for (std::size_t i = 0; i < c.episodeHrgs.size(); ++i) {
      EXPECT_TRUE(reply.EpisodeSuccess(i));
      EXPECT_EQ(reply.EpisodeItem(i, "HRG"), c.episodeHrgs[i]);
    }
  }
}

TEST_F(APCSpellTest, OtherErrorsOfTheSpellChainAreReported) {
  ApcReply reply =
      GroupSpell({ValidEpisode("1").Diagnoses({"E999"}), ValidEpisode("2").Diagnoses({"B200"})});
  EXPECT_EQ(reply.Errors(),
            std::vector<ErrorText>{"EPISODE|Global exception grouped to chaper U||"});
  EXPECT_EQ(reply.Item("HRG"), "UZ01Z");
}

TEST_F(APCSpellTest, NoDurationReportsOneDayForAnOrdinaryAdmission) {
  std::vector<ApcEpisode> episodes = ValidEpisodes(2);
  for (ApcEpisode& episode : episodes) episode.Set("EpiDur", "0");
  ApcReply reply = GroupSpell(episodes);
  EXPECT_EQ(reply.Item("EpiDur"), "0");
  EXPECT_EQ(reply.Item("SpellReportingEpiDur"), "1");
  EXPECT_EQ(reply.Item("SpellExcessBeddays"), "0");
}

TEST_F(APCSpellTest, SpellItemsComeFromTheSpellRecord) {
  std::vector<ApcEpisode> episodes = ValidEpisodes(2);
  for (ApcEpisode& episode : episodes) episode.Set("Age", "18");
  episodes[0].Procedures({"U100"});
  episodes[1].Set("TRETSPEF", "300").Set("DISMETH", "4");
  ApcReply reply = GroupSpell(episodes, {"AgeType", "AdmiType", "AdmiTypeNE", "DISMETH"},
                              ApcEpisode().Set("Id", "S1").List("SSC", {"C1"}));
  EXPECT_TRUE(reply.Success());
  EXPECT_EQ(reply.Array("UnbundledHRG"), (Texts{"UA01A", "XN01A"}));
  EXPECT_EQ(reply.Array("SpellSSC"), Texts{"C1"});
  EXPECT_EQ(reply.Item("AgeType"), "Child");
  EXPECT_EQ(reply.Item("AdmiType"), "ELE");
  EXPECT_EQ(reply.Item("AdmiTypeNE"), "");
  EXPECT_EQ(reply.Item("DISMETH"), "4");
}

}  // namespace
}  // namespace veltra::testing

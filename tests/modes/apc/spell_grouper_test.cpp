#include "modes/apc/spell_grouper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/component_test_data.h"

namespace veltra {
namespace {

struct EpisodeData {
  Values diagnoses;
  Values procedures;
  std::map<std::string, std::string> items;
  bool hasDiagnoses = true;  // false: no "Diagnosis" item at all
};

class SpellGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_.List("ProcHier", {{"H1", 1}, {"H2", 2}, {"H3", 3}, {"H4", 4}});
    test_.List("DiagHier", {{"D0", 0}, {"D1", 1}, {"D5", 5}, {"DM", -1}});
    test_.List("PNCO", {{"N1", 0}, {"N2", 0}});
    ReferenceResolver resolver(test_.data);
    ASSERT_TRUE(grouper_.Build(resolver));
  }

  // Fills the spell's episodes and pools their procedures with one source entry each.
  static void Fill(SpellRecord& spell, const std::vector<EpisodeData>& episodes) {
    spell.episodes.resize(episodes.size());
    for (std::size_t index = 0; index < episodes.size(); ++index) {
      DataRecord& episode = spell.episodes[index];
      if (episodes[index].hasDiagnoses) episode.arrays["Diagnosis"] = episodes[index].diagnoses;
      for (const auto& [name, value] : episodes[index].items) episode.SetItem(name, value);
      for (const std::string& procedure : episodes[index].procedures) {
        spell.Append("Procedure", procedure);
        spell.procedureSources.push_back(index);
      }
    }
  }

  static std::vector<std::string> ReportFlags(const SpellRecord& spell) {
    std::vector<std::string> flags;
    for (const DataRecord& episode : spell.episodes) {
      flags.emplace_back(episode.ItemText("SpellReportFlag"));
    }
    return flags;
  }

  testing::ComponentTestData test_;
  SpellGrouper grouper_;
};

struct DominanceCase {
  const char* name;
  std::vector<EpisodeData> episodes;
  std::size_t dominant;
  Values diagnoses;
};

class SpellDominanceTest : public SpellGrouperTest,
                           public ::testing::WithParamInterface<DominanceCase> {};

TEST_P(SpellDominanceTest, ChoosesTheDominantEpisodeAndPoolsItsDiagnosesFirst) {
  SpellRecord spell;
  Fill(spell, GetParam().episodes);
  EXPECT_TRUE(grouper_.Apply(spell));
  std::vector<std::string> flags(spell.episodes.size());
  flags[GetParam().dominant] = "1";
  EXPECT_EQ(ReportFlags(spell), flags);
  EXPECT_EQ(spell.arrays.at("Diagnosis"), GetParam().diagnoses);
  EXPECT_EQ(spell.ItemText("SEX"), std::to_string(GetParam().dominant));
}

std::string Code(char letter, int number) {
  std::string code(1, letter);
  code += std::to_string(number);
  return code;
}

EpisodeData Episode(int sex, Values diagnoses, Values procedures = {},
                    const char* trauma = nullptr) {
  EpisodeData episode{std::move(diagnoses), std::move(procedures), {{"SEX", std::to_string(sex)}}};
  if (trauma != nullptr) episode.items["TraumaHRG"] = trauma;
  return episode;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpellDominanceTest,
    ::testing::Values(
        DominanceCase{"DiagnosisRanksRaiseInTurn",
                      {Episode(0, {"D1", "A1"}), Episode(1, {"D0"}), Episode(2, {"D5", "B1"})},
                      2,
                      {"D5", "B1", "D1", "A1", "D0"}},
        DominanceCase{
            "ProcedureAboveTwoBeatsDiagnoses",
            {Episode(0, {"D5"}, {"H1"}), Episode(1, {"D1"}, {"H2", "H3"}), Episode(2, {"D0"})},
            1,
            {"D1", "D5", "D0"}},
        DominanceCase{"ProcedureRankTwoDoesNotCount",
                      {Episode(0, {"D0"}, {"H2"}), Episode(1, {"D1"}, {"H1"})},
                      1,
                      {"D1", "D0"}},
        DominanceCase{"ProcedureTieKeepsTheEarlierEpisode",
                      {Episode(0, {"A1"}), Episode(1, {"B1"}, {"H4"}), Episode(2, {"C1"}, {"H4"})},
                      1,
                      {"B1", "A1", "C1"}},
        DominanceCase{"TraumaBeatsProcedure",
                      {Episode(0, {"A1"}, {}, "VA01A"), Episode(1, {"D5"}, {"H4"})},
                      0,
                      {"A1", "D5"}},
        DominanceCase{"EmptyTraumaDoesNotCount",
                      {Episode(0, {"A1"}, {}, ""), Episode(1, {"B1"}, {"H4"})},
                      1,
                      {"B1", "A1"}},
        DominanceCase{"EqualDiagnosisRankKeepsTheEarlier",
                      {Episode(0, {"A1"}), Episode(1, {"D1", "X1"}), Episode(2, {"D1", "Y1"})},
                      1,
                      {"D1", "X1", "A1", "", "Y1"}},
        DominanceCase{"NothingRankedFallsToTheFirst",
                      {Episode(0, {"A1"}), Episode(1, {"DM"}), Episode(2, {"B1"})},
                      0,
                      {"A1", "DM", "B1"}}),
    [](const ::testing::TestParamInfo<DominanceCase>& info) { return info.param.name; });

struct BlankingCase {
  const char* name;
  std::vector<EpisodeData> episodes;
  Values diagnoses;
};

class SpellBlankingTest : public SpellGrouperTest,
                          public ::testing::WithParamInterface<BlankingCase> {};

TEST_P(SpellBlankingTest, BlanksRepeatsAndPncoCodesInPlace) {
  SpellRecord spell;
  Fill(spell, GetParam().episodes);
  grouper_.Apply(spell);
  EXPECT_EQ(spell.arrays.at("Diagnosis"), GetParam().diagnoses);
}

EpisodeData WithoutDiagnoses() {
  EpisodeData episode;
  episode.hasDiagnoses = false;
  return episode;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellBlankingTest,
    ::testing::Values(
        BlankingCase{"RepeatOfThePrimary", {Episode(0, {"A1", "B1"}), Episode(1, {"A1", "C1"})},
                     {"A1", "B1", "", "C1"}},
        BlankingCase{"PncoRemovedWhenAnEpisodeHasNone",
                     {Episode(0, {"A1", "N1"}), Episode(1, {"B1"})},
                     {"A1", "", "B1"}},
        BlankingCase{"PncoKeptWhenEveryEpisodeHasOne",
                     {Episode(0, {"A1", "N1"}), Episode(1, {"N2", "B1"})},
                     {"A1", "N1", "N2", "B1"}},
        BlankingCase{"PrimaryBlankedOnlyByPnco", {Episode(0, {"N1", "A1"}), Episode(1, {"B1"})},
                     {"", "A1", "B1"}},
        BlankingCase{"EpisodeWithoutDiagnosesRemovesPnco",
                     {Episode(0, {"N1", "A1"}), Episode(1, {})},
                     {"", "A1"}},
        BlankingCase{"OneEmptyValueForLeadingEpisodesWithoutDiagnoses",
                     {Episode(0, {}), WithoutDiagnoses(), Episode(2, {"A1"}), Episode(3, {})},
                     {"", "A1"}}),
    [](const ::testing::TestParamInfo<BlankingCase>& info) { return info.param.name; });
// clang-format on

TEST_F(SpellGrouperTest, CopiesSpellItemsAndSumsTheTotals) {
  SpellRecord spell;
  spell.SetItem("SDiag", "KEEP");
  // clang-format off
  Fill(spell, {
                  {{"A1"}, {}, {{"ADMIMETH", "21"}, {"Age", "40"}, {"CLASSPAT", "2"},
                               {"DISMETH", "9"}, {"EpiDur", "3"}, {"EpiDurValue", "4"},
                               {"CRITICALCAREDAYS", "1"}}},
                  {{"D5", "E1", "E2"}, {}, {{"Age", "41"}, {"SEX", "2"}, {"CLASSPAT", "1"},
                                            {"MAINSPEF", "300"}, {"TRETSPEF", "301"},
                                            {"NEOCARE", "8"}, {"EpiDur", "x"},
                                            {"EpiDurValue", "5"}}},
                  {{"B1"}, {}, {{"DISMETH", "1"}, {"DISDEST", "19"}, {"EpiDur", "-1"}}},
              });
  // clang-format on
  spell.episodes[0].arrays["UnbundledHRG"] = {"U1", "U2"};
  spell.episodes[2].arrays["UnbundledHRG"] = {"U3"};
  EXPECT_TRUE(grouper_.Apply(spell));

  // clang-format off
  const std::map<std::string, std::string> expected{
      {"ADMIMETH", "21"},   {"ADMISORC", ""},    {"PSSCLASSPAT", "2"},   {"PSSAge", "40"},
      {"Age", "41"},        {"SEX", "2"},        {"CLASSPAT", "1"},      {"MAINSPEF", "300"},
      {"TRETSPEF", "301"},  {"NEOCARE", "8"},    {"PDiag", "D5"},        {"SDiag", "KEEP"},
      {"DISMETH", "1"},     {"DISDEST", "19"},   {"EpiDur", "2"},        {"SpellEpiDurValue", "9"},
      {"CRITICALCAREDAYS", "1"}, {"SpellReportingEpiDur", "2"}};
  // clang-format on
  for (const auto& [name, value] : expected) EXPECT_EQ(spell.ItemText(name), value) << name;
  EXPECT_EQ(spell.arrays.at("UnbundledHRG"), (Values{"U1", "U2", "U3"}));
  EXPECT_FALSE(spell.episodes[0].HasItem("ADMISORC"));
  EXPECT_FALSE(spell.episodes[1].HasItem("DISMETH"));
}

TEST_F(SpellGrouperTest, ZeroDurationDayCaseReportsOneDay) {
  for (const char* classpat : {"1", "2", ""}) {
    SpellRecord spell;
    Fill(spell, {{{"A1"}, {}, {{"EpiDur", "0"}, {"CLASSPAT", classpat}}},
                 {{"B1"}, {}, {{"EpiDur", "0"}}}});
    grouper_.Apply(spell);
    EXPECT_EQ(spell.ItemText("EpiDur"), "0");
    EXPECT_EQ(spell.ItemText("SpellReportingEpiDur"), std::string(classpat) == "1" ? "1" : "0")
        << classpat;
  }
}

TEST_F(SpellGrouperTest, ExistingSpellDiagnosesFollowTheFrontBlocks) {
  SpellRecord spell;
  spell.arrays["Diagnosis"] = {"S1"};
  Fill(spell, {Episode(0, {}), Episode(1, {"A1"}), Episode(2, {"D1"})});
  grouper_.Apply(spell);
  EXPECT_EQ(spell.arrays.at("Diagnosis"), (Values{"D1", "S1", "A1"}));
  EXPECT_EQ(spell.ItemText("PDiag"), "D1");
  EXPECT_FALSE(spell.HasItem("SDiag"));
}

TEST_F(SpellGrouperTest, ProcedurePositionsWithoutASourceArePassedOver) {
  SpellRecord spell;
  Fill(spell, {Episode(0, {"A1"}), Episode(1, {"B1"})});
  spell.arrays["Procedure"] = {"H1", "H3", "H4"};
  spell.procedureSources = {0, 7};
  EXPECT_TRUE(grouper_.Apply(spell));
  EXPECT_EQ(ReportFlags(spell), (std::vector<std::string>{"1", ""}));

  SpellRecord sourced;
  Fill(sourced, {Episode(0, {"A1"}), Episode(1, {"B1"})});
  sourced.arrays["Procedure"] = {"H1", "H3", "H4"};
  sourced.procedureSources = {0, 1};
  grouper_.Apply(sourced);
  EXPECT_EQ(ReportFlags(sourced), (std::vector<std::string>{"", "1"}));
}

TEST_F(SpellGrouperTest, ZeroEpisodeSpellIsReported) {
  SpellRecord spell;
  EXPECT_FALSE(grouper_.Apply(spell));
  ASSERT_EQ(spell.errors.size(), 1u);
  EXPECT_EQ(spell.errors[0].field, "SPELL");
  EXPECT_EQ(spell.errors[0].text, "Zero episode spell");
  EXPECT_TRUE(spell.arrays.empty());
  EXPECT_TRUE(spell.items.empty());
}

TEST_F(SpellGrouperTest, LongSpellPoolsEveryEpisode) {
  // The longest spell with many procedures and diagnoses in each episode; every episode raises
  // the diagnosis rank in turn, so each one moves its diagnoses to the front.
  for (int rank = 10; rank < 10 + 87; ++rank) {
    test_.data.lists["DiagHier"][test_.data.StoreText(Code('R', rank))] = rank;
  }
  SpellRecord spell;
  std::vector<EpisodeData> episodes;
  for (int index = 0; index < 87; ++index) {
    EpisodeData episode = Episode(index, {Code('R', 10 + index)});
    for (int code = 0; code < 40; ++code) episode.diagnoses.push_back(Code('C', code));
    for (int code = 0; code < 200; ++code) episode.procedures.push_back(code % 2 ? "H1" : "H2");
    episode.items["EpiDur"] = "2";
    episodes.push_back(std::move(episode));
  }
  Fill(spell, episodes);
  EXPECT_TRUE(grouper_.Apply(spell));
  const Values& diagnoses = spell.arrays.at("Diagnosis");
  ASSERT_EQ(diagnoses.size(), 87u * 41u);
  EXPECT_EQ(diagnoses[0], "R96");
  EXPECT_EQ(diagnoses[41], "R95");
  EXPECT_EQ(diagnoses[86 * 41], "R10");
  EXPECT_EQ(spell.ItemText("SEX"), "86");
  EXPECT_EQ(spell.ItemText("EpiDur"), "174");
}

TEST(SpellGrouper, UnbuiltWritesNothing) {
  testing::ComponentTestData test;
  test.List("ProcHier", {});
  test.List("DiagHier", {});
  SpellGrouper grouper;
  ReferenceResolver resolver(test.data);
  EXPECT_FALSE(grouper.Build(resolver));
  SpellRecord spell;
  spell.episodes.resize(2);
  EXPECT_FALSE(grouper.Apply(spell));
  EXPECT_TRUE(spell.items.empty());
  EXPECT_TRUE(spell.arrays.empty());
  EXPECT_TRUE(spell.errors.empty());
}

}  // namespace
}  // namespace veltra

#include "modes/apc/unbundled_grouper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/code_delete_logic.h"
#include "rules/rule_fixture.h"
#include "support/trigger_rows.h"

namespace veltra {
namespace {

using testing::AppendGroup;
using testing::GroupRows;
using testing::RuleFixture;
using testing::ValuesOf;

constexpr const char* kStages[] = {"Uassess",  "UChem1",   "UChem2", "UDrugs", "URad",
                                   "URadiot1", "URadiot2", "Urehab", "URenal"};

// Approach: Y1, Y2; Site: Z1, Z2, Z3 (from RuleFixture).
class UnbundledGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* stage : kStages) fixture.data.triggers[stage]["OPCS"];
    fixture.data.triggers["UNPCC"]["TRETSPEF"];
    Trigger("UChem1", "P1", "SB01");
    Trigger("UChem2", "P1", "SB02");
    Trigger("URad", "P2", "RA01");
    Trigger("URadiot1", "P2", "RT01");
    Trigger("URadiot1", "P3", "RT02");
    Trigger("Urehab", "R1", "VR01");
    Trigger("UDrugs", "Z1", "DR01");
    Trigger("UDrugs", "Y1", "DR02");
    Trigger("Uassess", "E5", "UZ01Z", "UZ05");
    Trigger("Uassess", "E6", "UZ01Z", "UZ06");
    Trigger("Uassess", "E7", "UZ01Z", "UZ07");
    Trigger("UChem1", "A+B", "SB03");
    AppendGroup(fixture.data, fixture.data.triggers["UNPCC"]["TRETSPEF"]["300"], Group("NPC1"));
    AppendGroup(fixture.data, fixture.data.triggers["UNPCC"]["TRETSPEF"]["999"], Group("UZ01Z"));
  }

  GroupRows Group(const char* hrg, const char* errorCode = "", const RuleSet* rules = nullptr) {
    return GroupRows{pass, {TriggerEntry{hrg, errorCode, "", rules ? rules : pass}}};
  }
  void Trigger(const char* stage, const char* code, const char* hrg, const char* errorCode = "",
               const RuleSet* rules = nullptr) {
    AppendGroup(fixture.data, fixture.data.triggers[stage]["OPCS"][code],
                Group(hrg, errorCode, rules));
  }
  bool Build() {
    ReferenceResolver resolver(fixture.data);
    codeDeleteLogic.Build(resolver);
    return grouper.Build(fixture.qualifiers, codeDeleteLogic, resolver);
  }
  static DataRecord Episode(std::initializer_list<const char*> procedures,
                            const char* specialty = nullptr) {
    DataRecord episode = testing::RecordWith("Procedure", procedures);
    if (specialty) episode.SetItem("TRETSPEF", specialty);
    return episode;
  }
  static Values Unbundled(const DataRecord& episode) {
    const Values* values = episode.FindArray("UnbundledHRG");
    return values ? *values : Values{};
  }

  RuleFixture fixture;
  const RuleSet* pass = fixture.SetRuleSet("Pass", {});
  CodeDeleteLogic codeDeleteLogic;
  UnbundledGrouper grouper;
};

TEST_F(UnbundledGrouperTest, StagesRunInOrderWithTheSpecialtyBetweenURadAndURadiot1) {
  ASSERT_TRUE(Build());
  struct Case {
    const char* what;
    DataRecord episode;
    Values expected;
  } cases[] = {
      {"UChem1 wins over UChem2", Episode({"P1"}), ValuesOf({"SB01"})},
      {"URad consumes the code before URadiot1 sees it", Episode({"P2"}), ValuesOf({"RA01"})},
      {"a code of no first-group stage reaches the second group", Episode({"P3"}),
       ValuesOf({"RT02"})},
      {"specialty after the first group of the first procedure", Episode({"P1"}, "300"),
       ValuesOf({"SB01", "NPC1"})},
      {"specialty before the second group of the first procedure", Episode({"P3"}, "300"),
       ValuesOf({"NPC1", "RT02"})},
      {"specialty while an unmatched first procedure is tried", Episode({"X", "P1", "P3"}, "300"),
       ValuesOf({"NPC1", "SB01", "RT02"})},
      {"a repeated HRG is appended again", Episode({"P1", "Q", "P1"}), ValuesOf({"SB01", "SB01"})},
      {"no procedures: only the specialty", Episode({}, "300"), ValuesOf({"NPC1"})},
  };
  for (Case& c : cases) {
    EXPECT_TRUE(grouper.Apply(c.episode)) << c.what;
    EXPECT_EQ(Unbundled(c.episode), c.expected) << c.what;
    EXPECT_EQ(c.episode.ItemText("GateTriggerField"), "Procedure") << c.what;
  }
}

TEST_F(UnbundledGrouperTest, AnEpisodeWithoutProceduresOrSpecialtyGetsThemCreatedEmpty) {
  ASSERT_TRUE(Build());
  DataRecord episode;
  EXPECT_TRUE(grouper.Apply(episode));
  ASSERT_TRUE(episode.HasArray("Procedure"));
  EXPECT_TRUE(episode.FindArray("Procedure")->empty());
  ASSERT_TRUE(episode.HasItem("TRETSPEF"));
  EXPECT_FALSE(episode.HasItem("GateTriggerPos"));
  EXPECT_FALSE(episode.HasArray("UnbundledHRG"));
}

TEST_F(UnbundledGrouperTest, RehabilitationValuesCarryTheDayCount) {
  ASSERT_TRUE(Build());
  struct Case {
    const char* days;  // null: absent
    const char* expected;
  } cases[] = {
      {"12", "VR01*12"}, {"05", "VR01*05"}, {"0", "VR01*1"}, {"", "VR01*1"}, {nullptr, "VR01*1"}};
  for (const Case& c : cases) {
    DataRecord episode = Episode({"R1"});
    if (c.days) episode.SetItem("REHABILITATIONDAYS", c.days);
    EXPECT_TRUE(grouper.Apply(episode));
    EXPECT_EQ(Unbundled(episode), ValuesOf({c.expected})) << (c.days ? c.days : "absent");
  }
}

TEST_F(UnbundledGrouperTest, AnUnbundledErrorGroupFailsTheEpisodeAndNamesItsPosition) {
  ASSERT_TRUE(Build());
  struct Case {
    const char* code;
    ErrorCode expectedError;
  } cases[] = {{"E5", ErrorCode::kUZ05}, {"E6", ErrorCode::kUZ06}, {"E7", ErrorCode::kNone}};
  for (const Case& c : cases) {
    DataRecord episode = Episode({"", c.code});
    EXPECT_FALSE(grouper.Apply(episode)) << c.code;
    EXPECT_EQ(Unbundled(episode), ValuesOf({"UZ01Z"})) << c.code;
    if (c.expectedError == ErrorCode::kNone) {
      EXPECT_TRUE(episode.errors.empty()) << c.code;
      continue;
    }
    ASSERT_EQ(episode.errors.size(), 1u) << c.code;
    EXPECT_EQ(episode.errors[0].field, "Procedure");
    EXPECT_EQ(episode.errors[0].text, c.code);
    EXPECT_EQ(episode.errors[0].index, "1");
    EXPECT_EQ(episode.errors[0].code, c.expectedError);
  }

  DataRecord specialty = Episode({"P1"}, "999");
  EXPECT_FALSE(grouper.Apply(specialty));
  EXPECT_EQ(Unbundled(specialty), ValuesOf({"SB01", "UZ01Z"}));
  EXPECT_TRUE(specialty.errors.empty());
}

TEST_F(UnbundledGrouperTest, ConsumedProceduresDoNotTriggerAgain) {
  ASSERT_TRUE(Build());
  // Z1 and Y1 follow P1 (the empty value is passed over) and are consumed with it; the Z1 after
  // the plain code Q is not, and triggers on its own.
  DataRecord episode = Episode({"P1", "Z1", "", "Y1", "Q", "Z1"});
  EXPECT_TRUE(grouper.Apply(episode));
  EXPECT_EQ(Unbundled(episode), ValuesOf({"SB01", "DR01"}));
  EXPECT_EQ(*episode.FindArray("Procedure"), ValuesOf({"", "", "", "", "Q", ""}));
}

TEST_F(UnbundledGrouperTest, PositionsCountEmptyValues) {
  // The entry holds only when the value after the gate position is "N": with the procedures
  // empty, P5, N the gate position must be 1.
  const ListMap* next = fixture.SetList("Next", {{"N", 1}});
  const RuleSet* nextIsN = fixture.SetRuleSet(
      "NextIsN", {RuleFixture::MakeRule(RuleType::kNextDataItemInList, "Procedure", next)});
  Trigger("UChem1", "P5", "SB05", "", nextIsN);
  ASSERT_TRUE(Build());
  DataRecord episode = Episode({"", "P5", "N"});
  EXPECT_TRUE(grouper.Apply(episode));
  EXPECT_EQ(Unbundled(episode), ValuesOf({"SB05"}));
  // The code the entry's rule selected ("N") is consumed with P5.
  EXPECT_EQ(*episode.FindArray("Procedure"), ValuesOf({"", "", ""}));
  EXPECT_EQ(episode.ItemText("GateTriggerPos"), "1");
}

TEST_F(UnbundledGrouperTest, TheGatePositionIsEachTriedCodesAndLastTheLastWalked) {
  // X1 and X2 are in no stage. P5's rule must see the gate at P5 (the value after it is "N"),
  // and the record keeps the last position walked, X2's, as if every position had set it.
  const ListMap* next = fixture.SetList("Next", {{"N", 1}});
  const RuleSet* nextIsN = fixture.SetRuleSet(
      "NextIsN", {RuleFixture::MakeRule(RuleType::kNextDataItemInList, "Procedure", next)});
  Trigger("UChem1", "P5", "SB05", "", nextIsN);
  ASSERT_TRUE(Build());
  DataRecord episode = Episode({"X1", "P5", "N", "X2"});
  EXPECT_TRUE(grouper.Apply(episode));
  EXPECT_EQ(Unbundled(episode), ValuesOf({"SB05"}));
  EXPECT_EQ(*episode.FindArray("Procedure"), ValuesOf({"X1", "", "", "X2"}));
  EXPECT_EQ(episode.ItemText("GateTriggerPos"), "3");
  DataRecord none = Episode({"X1", "X2", ""});
  EXPECT_TRUE(grouper.Apply(none));
  EXPECT_EQ(none.ItemText("GateTriggerPos"), "1");
  DataRecord empty = Episode({"", ""});
  EXPECT_TRUE(grouper.Apply(empty));
  EXPECT_FALSE(empty.HasItem("GateTriggerPos"));
}

TEST_F(UnbundledGrouperTest, PlusCodesThatTriggerAreKeptInProcedureOld) {
  ASSERT_TRUE(Build());
  DataRecord episode = Episode({"A+B", "C+D"});
  episode.Append("ProcedureOld", "OLD");
  EXPECT_TRUE(grouper.Apply(episode));
  EXPECT_EQ(Unbundled(episode), ValuesOf({"SB03"}));
  EXPECT_EQ(*episode.FindArray("ProcedureOld"), ValuesOf({"OLD", "A+B"}));

  DataRecord plain = Episode({"P1"});
  EXPECT_TRUE(grouper.Apply(plain));
  EXPECT_FALSE(plain.HasArray("ProcedureOld"));
}

TEST_F(UnbundledGrouperTest, BuildNeedsEveryProcedureStageButNotUNPCC) {
  UnbundledGrouper unbuilt;
  DataRecord untouched = Episode({"P1"}, "300");
  EXPECT_FALSE(unbuilt.Apply(untouched));
  EXPECT_FALSE(untouched.HasArray("UnbundledHRG"));
  EXPECT_FALSE(untouched.HasItem("GateTriggerField"));

  for (const char* stage : kStages) {
    RuleFixture other;
    for (const char* kept : kStages) {
      if (std::string(kept) != stage) other.data.triggers[kept]["OPCS"];
    }
    other.data.triggers[stage]["ICD"];
    CodeDeleteLogic deleter;
    UnbundledGrouper grouper;
    ReferenceResolver resolver(other.data);
    EXPECT_FALSE(grouper.Build(other.qualifiers, deleter, resolver)) << stage;
  }

  fixture.data.triggers["UNPCC"].erase("TRETSPEF");
  fixture.data.triggers["UNPCC"]["SPC"];
  EXPECT_FALSE(Build());

  fixture.data.triggers.erase("UNPCC");
  ASSERT_TRUE(Build());
  ASSERT_TRUE(Build());  // a second build holds every stage once
  DataRecord episode = Episode({"P1"});
  EXPECT_TRUE(grouper.Apply(episode));
  EXPECT_EQ(Unbundled(episode), ValuesOf({"SB01"}));
  EXPECT_FALSE(episode.HasItem("TRETSPEF"));
}

}  // namespace
}  // namespace veltra

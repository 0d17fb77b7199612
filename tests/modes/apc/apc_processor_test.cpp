// The admitted care method's own pieces, on records built by hand: the processor before it is
// initialised, the type items and the spell consistency check where a request through the grouper
// CS_Process uses cannot reach them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modes/apc/apc_processor.h"
#include "modes/apc/spell_consistency_checker.h"
#include "modes/apc/type_items.h"

namespace veltra {
namespace {

TEST(APCProcessorTest, AProcessorNeverInitialisedGivesEveryEpisodeTheErrorHrg) {
  APCProcessor apc;
  SpellRecord spell;
  spell.episodes.resize(2);
  spell.episodes[0].SetItem("Id", "1");
  spell.episodes[0].Append("Diagnosis", "A011");
  EXPECT_TRUE(apc.Group(spell));
  for (const DataRecord& episode : spell.episodes) {
    EXPECT_FALSE(episode.success);
    EXPECT_EQ(episode.ItemText("HRG"), "UZ01Z");
    EXPECT_EQ(episode.ItemText("GroupingMethodFlag"), "U");
  }
  EXPECT_FALSE(spell.success);
  EXPECT_EQ(spell.ItemText("HRG"), "UZ01Z");
}

TEST(APCProcessorTest, InitialiseNamesWhatIsMissing) {
  APCProcessor apc;
  ReferenceData empty;
  EXPECT_FALSE(apc.Initialise(empty));
  EXPECT_NE(apc.InitialiseProblem().find("Approach"), std::string::npos);
  EXPECT_TRUE(apc.OutputEpisodeFields().empty());
}

struct TypeCase {
  std::optional<const char*> age, classification, admissionMethod;
  std::optional<const char*> ageType, admissionType, nonElectiveType;
};

TEST(DeriveTypeItemsTest, AgeBandAndAdmissionTypes) {
  using std::nullopt;
  const TypeCase cases[] = {
      {"18", "1", "11", "Child", "ELE", ""},
      {"19", "2", "11", "Adult", "DAY", ""},
      {" -3x", "4", "19", "Child", "REG", ""},
      {"abc", "1", "21", "", "NON", "EMR"},
      {"99999999999", "2", "21", "", "NON", ""},
      {"", "5", "11", nullopt, nullopt, ""},
      {nullopt, "1", nullopt, nullopt, nullopt, nullopt},
      {"40", "", "21", "Adult", nullopt, nullopt},
  };
  for (const TypeCase& c : cases) {
    DataRecord record;
    if (c.age) record.SetItem("PSSAge", *c.age);
    if (c.classification) record.SetItem("PSSCLASSPAT", *c.classification);
    if (c.admissionMethod) record.SetItem("ADMIMETH", *c.admissionMethod);
    EXPECT_TRUE(DeriveTypeItems(record));
    auto item = [&](const char* name) -> std::optional<std::string> {
      const std::string* value = record.FindItem(name);
      return value ? std::optional<std::string>(*value) : std::nullopt;
    };
    SCOPED_TRACE(c.age.value_or("(no age)"));
    EXPECT_EQ(item("AgeType"), c.ageType);
    EXPECT_EQ(item("AdmiType"), c.admissionType);
    EXPECT_EQ(item("AdmiTypeNE"), c.nonElectiveType);
  }
}

TEST(DeriveTypeItemsTest, LeavesAnAdmissionTypeThatTheClassificationDoesNotDecide) {
  DataRecord record;
  record.SetItem("PSSCLASSPAT", "5");
  record.SetItem("ADMIMETH", "11");
  record.SetItem("AdmiType", "KEPT");
  DeriveTypeItems(record);
  EXPECT_EQ(record.ItemText("AdmiType"), "KEPT");
}

DataRecord Episode(const char* id, const char* age, const char* epiDur) {
  DataRecord episode;
  for (const char* item : {"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"}) episode.SetItem(item, "1");
  if (id) episode.SetItem("Id", id);
  if (age) episode.SetItem("Age", age);
  episode.SetItem("EpiDur", epiDur);
  return episode;
}

std::vector<std::string> ErrorFields(const DataRecord& record) {
  std::vector<std::string> fields;
  for (const ErrorEntry& entry : record.errors) {
    fields.push_back(entry.field + "/" + std::to_string(static_cast<int>(entry.code)));
  }
  return fields;
}

class SpellConsistencyCheckerTest : public ::testing::Test {
 protected:
  SpellConsistencyChecker checker{{"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"}};
};

TEST_F(SpellConsistencyCheckerTest, AnEpisodeWithoutAgeEndsTheCheck) {
  SpellRecord spell;
  spell.episodes = {Episode("1", "40", "5"), Episode("2", nullptr, "5"), Episode("1", "30", "5")};
  EXPECT_FALSE(checker.Check(spell));
  ASSERT_EQ(spell.errors.size(), 1u);
  EXPECT_EQ(spell.errors[0].field, "Age");
  EXPECT_EQ(spell.errors[0].code, ErrorCode::kMessage);
  EXPECT_EQ(spell.errors[0].text, "Age must be present in every episode");
  EXPECT_FALSE(spell.episodes[1].HasItem("Age"));
}

TEST_F(SpellConsistencyCheckerTest, AMissingItemIsInconsistentAndIdentifiersNeedBothEpisodes) {
  SpellRecord spell;
  spell.episodes = {Episode(nullptr, "40", "5"), Episode("1", "40", "5"), Episode("1", "40", "5")};
  spell.episodes[2].items.erase("ADMISORC");
  EXPECT_FALSE(checker.Check(spell));
  // The first pair lacks an identifier, so the second episode's "1" was never remembered.
  EXPECT_EQ(ErrorFields(spell), std::vector<std::string>{"ADMISORC/10"});
}

TEST_F(SpellConsistencyCheckerTest, AgeRisesAreAllowedByTheEarlierEpisodesDuration) {
  const struct {
    const char* before;
    const char* after;
    const char* duration;
    bool consistent;
  } cases[] = {
      {"40", "41", "0", true},
      {"40", "42", "364", false},
      {"40", "42", "365", true},
      {"40", "43", "729", false},
      {"40", "43", "730", true},
      // Durations add up in 32 bits and wrap, like every sum of item numbers.
      {"40", "40", "2147483647", false},
  };
  for (const auto& c : cases) {
    SpellRecord spell;
    spell.episodes = {Episode("1", c.before, c.duration), Episode("2", c.after, "0")};
    EXPECT_EQ(checker.Check(spell), c.consistent) << c.after << " after " << c.duration;
  }
}

}  // namespace
}  // namespace veltra

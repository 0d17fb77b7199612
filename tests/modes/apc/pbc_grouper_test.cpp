#include "modes/apc/pbc_grouper.h"

#include <gtest/gtest.h>

#include "support/component_test_data.h"

namespace veltra {
namespace {

class PBCGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ListMap* adults = test_.List("Adults", {{"1", 0}});
    test_.Trigger("PBC1", "ICD", "C341", "04A", "", test_.ItemIn("AgeType", adults));
    test_.Trigger("PBC1", "ICD", "I219", "03B");
    ReferenceResolver resolver(test_.data);
    ASSERT_TRUE(grouper_.Build(test_.qualifiers, resolver));
  }

  testing::ComponentTestData test_;
  PBCGrouper grouper_;
};

struct PBCCase {
  const char* name;
  Values diagnoses;
  const char* ageType;
  const char* existing;  // null: no "PBC" before
  bool result;
  const char* pbc;
};

class PBCEpisodeTest : public PBCGrouperTest, public ::testing::WithParamInterface<PBCCase> {};

TEST_P(PBCEpisodeTest, AssignsFromThePrimaryDiagnosis) {
  const PBCCase& test = GetParam();
  DataRecord record;
  record.arrays["Diagnosis"] = test.diagnoses;
  record.SetItem("AgeType", test.ageType);
  if (test.existing != nullptr) record.SetItem("PBC", test.existing);
  EXPECT_EQ(grouper_.ApplyEpisode(record), test.result);
  EXPECT_EQ(record.ItemText("PBC"), test.pbc);
  EXPECT_FALSE(record.HasItem("GateTriggerField"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PBCEpisodeTest,
    ::testing::Values(PBCCase{"Match", {"I219", "C341"}, "1", nullptr, true, "PBC03B"},
                      PBCCase{"RulesDecide", {"C341"}, "1", nullptr, true, "PBC04A"},
                      PBCCase{"NoPassingEntry", {"C341"}, "2", nullptr, true, "PBC02U1"},
                      PBCCase{"UnknownCode", {"Q999", "I219"}, "1", nullptr, true, "PBC02U1"},
                      PBCCase{"NoDiagnoses", {}, "1", nullptr, false, "PBC02U1"},
                      PBCCase{"ExistingKept", {"I219"}, "1", "PBC09Z", true, "PBC09Z"},
                      PBCCase{"ExistingKeptWithoutDiagnoses", {}, "1", "PBC09Z", false, "PBC09Z"}),
    [](const ::testing::TestParamInfo<PBCCase>& info) { return info.param.name; });

TEST_F(PBCGrouperTest, SpellFormReadsPDiag) {
  DataRecord spell;
  spell.arrays["Diagnosis"] = {"C341"};
  spell.SetItem("PDiag", "I219");
  EXPECT_TRUE(grouper_.ApplySpell(spell));
  EXPECT_EQ(spell.ItemText("PBC"), "PBC03B");

  DataRecord withoutPDiag;
  withoutPDiag.arrays["Diagnosis"] = {"I219"};
  EXPECT_FALSE(grouper_.ApplySpell(withoutPDiag));
  EXPECT_EQ(withoutPDiag.ItemText("PBC"), "PBC02U1");
  EXPECT_TRUE(withoutPDiag.HasItem("PDiag"));
}

TEST(PBCGrouper, UnbuiltWritesTheUngroupedPBC) {
  testing::ComponentTestData test;
  PBCGrouper grouper;
  ReferenceResolver resolver(test.data);
  EXPECT_FALSE(grouper.Build(test.qualifiers, resolver));
  DataRecord episode;
  episode.arrays["Diagnosis"] = {"I219"};
  EXPECT_FALSE(grouper.ApplyEpisode(episode));
  EXPECT_EQ(episode.ItemText("PBC"), "PBC02U1");
  DataRecord spell;
  spell.SetItem("PDiag", "I219");
  EXPECT_FALSE(PBCGrouper().ApplySpell(spell));
  EXPECT_EQ(spell.ItemText("PBC"), "PBC02U1");
}

}  // namespace
}  // namespace veltra

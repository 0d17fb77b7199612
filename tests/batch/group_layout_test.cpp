#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "batch/layout.h"
#include "batch/spell_grouper.h"

namespace veltra::tool {
namespace {

MethodSchema AdmittedSchema(bool hideSpellOutput = false) {
  MethodSchema schema;
  schema.name = "APC";
  schema.maxEpisodes = 3;
  schema.hideSpellOutput = hideSpellOutput;
  schema.inputEpisodeFields = {
      {"Id", false}, {"Age", false}, {"Diagnosis", true}, {"Procedure", true}, {"Age_days", false}};
  schema.outputEpisodeFields = {{"HRG", false}, {"UnbundledHRG", true}};
  schema.outputSpellFields = {{"HRG", false}};
  schema.knownItems = {"Age", "Diagnosis", "Procedure", "Age_days", "HRG", "UnbundledHRG", "PerWt"};
  return schema;
}

TEST(GroupLayoutTest, ColumnsBecomeItemsSpellIdOrCarriedColumns) {
  const MethodSchema schema = AdmittedSchema();
  std::vector<std::string> notes;
  const BatchLayout layout =
      BuildLayout({"Ward", "SpellId", "Id", "Age", "Procedure_2", "Diagnosis", "Procedure_1",
                   "Age_days", "PerWt", "Procedure_10", "Age", "Diagnosis_1", "Procedure"},
                  schema, notes);
  EXPECT_EQ(layout.spellIdColumn, 1u);
  EXPECT_EQ(layout.idColumn, 2u);
  ASSERT_EQ(layout.items.size(), 5u);
  EXPECT_EQ(layout.items[0].name, "Id");
  EXPECT_EQ(layout.items[1].name, "Age");
  EXPECT_EQ(layout.items[1].columns, (std::vector<std::size_t>{3}));
  EXPECT_EQ(layout.items[2].name, "Procedure");
  EXPECT_FALSE(layout.items[2].joined);
  EXPECT_EQ(layout.items[2].columns, (std::vector<std::size_t>{6, 4, 9}));
  EXPECT_EQ(layout.items[3].name, "Diagnosis");
  EXPECT_TRUE(layout.items[3].joined);
  EXPECT_EQ(layout.items[4].name, "Age_days");
  EXPECT_EQ(layout.carried, (std::vector<std::size_t>{0, 8, 10, 11, 12}));
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0],
            "Ward: not an item of APC; it is carried to the output unchanged (--carry Ward "
            "declares it; --strict refuses such a file)");
  EXPECT_EQ(notes[1],
            "PerWt: not an item of APC; it is carried to the output unchanged (--carry PerWt "
            "declares it; --strict refuses such a file)");
  EXPECT_EQ(notes[2],
            "column \"Age\" gives item \"Age\" a second time; it is carried to the "
            "output unchanged; --strict refuses such a file");
  EXPECT_NE(notes[3].find("\"Diagnosis_1\" gives item \"Diagnosis\" a second time"),
            std::string::npos);
  EXPECT_NE(notes[4].find("\"Procedure\" gives item \"Procedure\" a second time"),
            std::string::npos);
}

TEST(GroupLayoutTest, HeaderWarningsNameTheNearestItemAndTheMissingRequiredOnes) {
  MethodSchema schema = AdmittedSchema();
  schema.inputEpisodeFields[2].required = true;  // Diagnosis
  schema.inputEpisodeFields[1].required = true;  // Age
  std::vector<std::string> notes;
  BuildLayout({"SpellID", "Id", "age", "Diagnoses", "Procedures_2", "Ward", "Note"}, schema, notes,
              {"Note", "Comment"});
  ASSERT_EQ(notes.size(), 8u);
  const char* const expected[] = {
      "SpellID: not an item of APC; did you mean SpellId?",
      "age: not an item of APC; did you mean Age?",
      "Diagnoses: not an item of APC; did you mean Diagnosis?",
      "Procedures_2: not an item of APC; did you mean Procedure_2?",
      "Ward: not an item of APC; it is carried",
      "Age: an item APC requires, and no column gives it",
      "Diagnosis: an item APC requires, and no column gives it; every row is grouped without "
      "it; --strict refuses such a file"};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(notes[i].rfind(expected[i], 0), 0u) << notes[i];
  }
  EXPECT_EQ(notes[7], "--carry names \"Comment\", which is not a column of the input");
}

TEST(GroupLayoutTest, OutputHeaderFollowsTheMethodAndHidesSpellItems) {
  std::vector<std::string> notes;
  const CsvRow header{"Id", "Ward", "Age"};
  for (bool hide : {false, true}) {
    const MethodSchema schema = AdmittedSchema(hide);
    std::string text;
    CsvRowWriter out(text);
    BuildLayout(header, schema, notes, {"Ward"}).WriteOutputHeader(out, schema);
    EXPECT_EQ(text, hide ? "Ward,SpellId,Id,Success,HRG,UnbundledHRG,Errors\n"
                         : "Ward,SpellId,Id,Success,HRG,UnbundledHRG,Spell.HRG,Errors\n");
  }
  EXPECT_TRUE(notes.empty());
}

TEST(GroupLayoutTest, RequestCarriesItemsInBothMultiValuedFormsAsEscapedText) {
  const MethodSchema schema = AdmittedSchema();
  std::vector<std::string> notes;
  const BatchLayout layout = BuildLayout(
      {"SpellId", "Id", "Age", "Diagnosis", "Procedure_1", "Procedure_2", "Procedure_3", "Ward"},
      schema, notes);
  SpellRows spell;
  spell.spellId = "S\"1";
  spell.rows.push_back({2, 0, 0, {"S\"1", "e1", "45", "A01;;B02;", "P1", "", "P3", "x"}});
  spell.rows.push_back({3, 0, 1, {"S\"1", "e2", "", "", "", "P2", "", "y"}});
  spell.rows.push_back({4, 0, 2, {"S\"1", "e\\3\n", "7", ";", "", "", "", "z"}});
  Plugin unused;
  const GroupingSet set(unused);
  SpellGrouper grouper(set, schema, layout, GrouperSettings{});
  EXPECT_EQ(grouper.BuildRequest(spell),
            R"({"Group":"APC","Spell":{"Id":"S\"1","Episodes":[)"
            R"({"Id":"e1","Age":"45","Diagnosis":["A01","","B02"],"Procedure":["P1","","P3"]},)"
            R"({"Id":"e2","Age":"","Diagnosis":[],"Procedure":["","P2"]},)"
            R"({"Id":"e\\3\n","Age":"7","Diagnosis":[],"Procedure":[]}]}})");
}

TEST(GroupLayoutTest, RequestEscapesControlCharactersAsRapidJsonDoes) {
  const MethodSchema schema = AdmittedSchema();
  std::vector<std::string> notes;
  const BatchLayout layout = BuildLayout({"SpellId", "Id"}, schema, notes);
  const std::string id = std::string("a\x01\b\t\f\r\x1f\x7f/\xC3\xA9") + '\0';
  SpellRows spell;
  spell.spellId = "S";
  spell.rows.push_back({2, 0, 0, {"S", id}});
  Plugin unused;
  const GroupingSet set(unused);
  SpellGrouper grouper(set, schema, layout, GrouperSettings{});
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.String(id.data(), static_cast<rapidjson::SizeType>(id.size()));
  EXPECT_EQ(grouper.BuildRequest(spell), R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":)" +
                                             std::string(text.GetString(), text.GetSize()) +
                                             "}]}}");
}

}  // namespace
}  // namespace veltra::tool

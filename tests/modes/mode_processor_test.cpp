// The method frame, against the schema a host reads: every method's descriptor, one row each, on
// the group-all fixture where all seven initialise. Before an Initialise has succeeded a method
// publishes no field lists, and a second Initialise replaces them rather than adding to them.
#include "modes/mode_processor.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modes/method_registry.h"
#include "modes/mode_reply.h"

namespace veltra::testing {
namespace {

struct MethodRow {
  const char* name;
  const char* description;
  int32_t maxEpisodes;
  bool hideSpellOutput;
  FieldList inputEpisodeFields;
  FieldList outputSpellFields;
  FieldList outputEpisodeFields;
};

const std::vector<MethodRow>& Rows() {
  static const std::vector<MethodRow> rows = {
      {"APC",
       "Admitted Patient Care (APC)",
       87,
       false,
       {"Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH", "EpiDur",
        "MAINSPEF", "NEOCARE", "TRETSPEF", "Diagnosis", "Procedure", "CRITICALCAREDAYS",
        "REHABILITATIONDAYS", "SPCDAYS"},
       {"HRG", "GroupingMethodFlag", "DGVP", "PDiag", "SDiag", "EpiCount", "EpiDur",
        "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays", "CRITICALCAREDAYS", "PBC",
        "UnbundledHRG", "SpellSSC", "BP"},
       {"HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur", "ReportingEpiDur", "Trimpoint",
        "ExcessBeddays", "SpellReportFlag", "UnbundledHRG", "SSC"}},
      {"NAC",
       "Non-Admitted Consultations (NAC)",
       1,
       true,
       {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"},
       {},
       {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"}},
      {"EM",
       "Emergency Medicine (EM)",
       1,
       true,
       {"Age", "AEPatGroup", "Invest", "Treat"},
       {},
       {"HRG"}},
      {"ACC",
       "Adult Critical Care (ACC)",
       1,
       true,
       {"ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D",
        "CC_Start_Date", "CC_Discharge_Date"},
       {},
       {"HRG", "Calc_CC_Days", "Flag"}},
      {"NCC",
       "Neonatal Critical Care (NCC)",
       250,
       true,
       {"CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH", "GestLen", "PerWt", "CCAC"},
       {},
       {"HRG"}},
      {"PCC",
       "Paediatric Critical Care (PCC)",
       87,
       true,
       {"CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure", "Diagnosis"},
       {},
       {"HRG"}},
      {"NRD",
       "National Renal Dataset (NRD)",
       1,
       true,
       {"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"},
       {},
       {"HRG"}},
  };
  return rows;
}

// The names of a schema field array, less the fixed leading entries.
FieldList Names(const rapidjson::Value& fields, std::size_t fixed) {
  FieldList names;
  for (rapidjson::SizeType index = static_cast<rapidjson::SizeType>(fixed); index < fields.Size();
       ++index) {
    names.emplace_back(fields[index]["Name"].GetString());
  }
  return names;
}

std::string SchemaText() {
  std::vector<char> buffer(1 << 20);
  const int32_t length = CS_GetSchema(buffer.data(), buffer.size());
  EXPECT_GT(length, 0);
  return std::string(buffer.data());
}

TEST(MethodDescriptors, TheSchemaPublishesEachMethodAsItsDescriptorSays) {
  // Prepared twice: the second set replaces the first, its lists are not added to them.
  ASSERT_TRUE(CS_Prepare(EncipheredFixture("group-all").c_str()));
  ASSERT_TRUE(CS_Prepare(EncipheredFixture("group-all").c_str()));
  PrepareFixture("group-all");
  rapidjson::Document schema;
  schema.Parse(SchemaText().c_str());
  ASSERT_FALSE(schema.HasParseError());
  const rapidjson::Value& modes = schema["SpellEpisode"]["Modes"];
  ASSERT_EQ(modes.Size(), Rows().size());
  for (rapidjson::SizeType index = 0; index < modes.Size(); ++index) {
    const MethodRow& row = Rows()[index];
    const rapidjson::Value& mode = modes[index];
    EXPECT_STREQ(mode["Name"].GetString(), row.name);
    EXPECT_STREQ(mode["Description"].GetString(), row.description) << row.name;
    EXPECT_EQ(mode["MaxEpisodes"].GetInt(), row.maxEpisodes) << row.name;
    EXPECT_EQ(mode["HideSpellOutput"].GetBool(), row.hideSpellOutput) << row.name;
    EXPECT_EQ(Names(mode["InputSpellFields"], 1), FieldList{}) << row.name;
    EXPECT_EQ(Names(mode["InputEpisodeFields"], 1), row.inputEpisodeFields) << row.name;
    EXPECT_EQ(Names(mode["OutputSpellFields"], 2), row.outputSpellFields) << row.name;
    EXPECT_EQ(Names(mode["OutputEpisodeFields"], 2), row.outputEpisodeFields) << row.name;
    EXPECT_EQ(Mode(row.name).InitialiseProblem(), "") << row.name;
    EXPECT_TRUE(Mode(row.name).InputSpellFields().empty()) << row.name;
  }
}

TEST(MethodDescriptors, CreateMethodsMakesOneOfEachInTheSchemaOrder) {
  const MethodSet methods = CreateMethods();
  ASSERT_EQ(methods.size(), Rows().size());
  for (std::size_t index = 0; index < methods.size(); ++index) {
    const IModeProcessor& method = *methods[index];
    const MethodRow& row = Rows()[index];
    EXPECT_STREQ(method.Name(), row.name);
    EXPECT_STREQ(method.Description(), row.description);
    EXPECT_EQ(method.MaxEpisodes(), row.maxEpisodes) << row.name;
    EXPECT_EQ(method.HideSpellOutput(), row.hideSpellOutput) << row.name;
    EXPECT_TRUE(method.InputEpisodeFields().empty()) << row.name << ": not yet initialised";
    EXPECT_TRUE(method.OutputEpisodeFields().empty()) << row.name << ": not yet initialised";
    EXPECT_EQ(method.InitialiseProblem(), "") << row.name;
  }
}

TEST(MethodDescriptors, AFailedInitialiseNamesWhatIsMissingAndPublishesNoFields) {
  // The first name each method resolves, as the one wording of every build step reports it.
  const char* const firstProblems[] = {R"(no "Approach" list)",    R"(no "Approach" list)",
                                       R"(no trigger stage "EM")", R"(no "Approach" list)",
                                       R"(no "Approach" list)",    R"(no "Approach" list)",
                                       R"(no "Approach" list)"};
  const MethodSet methods = CreateMethods();
  ASSERT_EQ(methods.size(), std::size(firstProblems));
  for (std::size_t index = 0; index < methods.size(); ++index) {
    IModeProcessor& method = *methods[index];
    ReferenceData empty;
    EXPECT_FALSE(method.Initialise(empty)) << method.Name();
    EXPECT_EQ(method.InitialiseProblem(), firstProblems[index]) << method.Name();
    EXPECT_TRUE(method.OutputEpisodeFields().empty()) << method.Name();
  }
}

}  // namespace
}  // namespace veltra::testing

#include "plugin/schema_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "plugin/processor.h"
#include "support/fixtures.h"
#include "veltra/plugin.h"

namespace veltra {
namespace {

// A method with fixed answers and field lists, standing in for an initialised one.
class FixedMode : public IModeProcessor {
 public:
  FixedMode(const char* name, int32_t maxEpisodes, bool hide, FieldList inputEpisode,
            FieldList outputSpell = {}, FieldList outputEpisode = {})
      : IModeProcessor({.name = name,
                        .description = "Method \"quoted\"",
                        .maxEpisodes = maxEpisodes,
                        .hideSpellOutput = hide,
                        .inputEpisodeFields = std::move(inputEpisode),
                        .outputSpellFields = std::move(outputSpell),
                        .outputEpisodeFields = std::move(outputEpisode)}) {
    Initialise(ReferenceData{});  // the field lists are published once initialised
  }

  bool Group(SpellRecord&) const override { return true; }

 protected:
  bool Build(ReferenceResolver&) override { return true; }
};

std::string Schema(const ModeRegistry& modes, uint64_t capacity, int32_t* result = nullptr) {
  std::vector<char> buffer(capacity + 1, '#');
  ReplyBuffer out(buffer.data(), capacity);
  SchemaWriter writer(out);
  WriteSchema(writer, modes);
  out.Finish();
  if (result) *result = static_cast<int32_t>(out.length());
  EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
  return std::string(buffer.data());
}

constexpr const char* kHeader = R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},)";
constexpr const char* kIdErrors =
    R"({"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"})";

TEST(SchemaTest, RenalMethodWithOverriddenAgeAndPlainFields) {
  FixedMode renal("NRD", 1, true, {"Age", "RenalAccess", "HIV", "Unlisted"}, {}, {"HRG"});
  const ModeRegistry modes{{"NRD", &renal}};
  const std::string expected =
      std::string(kHeader) +
      R"("SpellEpisode":{"Modes":[{"Name":"NRD","Description":"Method \"quoted\"",)"
      R"("MaxEpisodes":1,"HideSpellOutput":true,)"
      R"("InputSpellFields":[{"Name":"Id","Type":"string"}],)"
      R"("InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},)"
      R"({"Name":"Age","Type":"string","required":"true"},)"
      R"({"Name":"RenalAccess","Type":"string"},)"
      R"({"Name":"HIV","Type":"string","default":"UNK"},)"
      R"({"Name":"Unlisted","Type":"default"}],)"
      R"("OutputSpellFields":[)" +
      kIdErrors +
      R"(],)"
      R"("OutputEpisodeFields":[)" +
      kIdErrors + R"(,{"Name":"HRG","Type":"string"}]}]}})";
  int32_t result = 0;
  EXPECT_EQ(Schema(modes, 4096, &result), expected);
  EXPECT_EQ(result, static_cast<int32_t>(expected.size() + 1));
}

TEST(SchemaTest, AdmittedDiagnosisCarriesTheMethodOverride) {
  FixedMode apc("APC", 87, false, {"Diagnosis", "Procedure"}, {"HRG", "SpellSSC"});
  const std::string schema = Schema({{"APC", &apc}}, 4096);
  EXPECT_NE(schema.find(R"({"Name":"Diagnosis","Type":"stringarray","required":"true",)"
                        R"("requiredLimit":"1","uppercase":"true","persistOnCopy":"true",)"
                        R"("persistOnCopyLimit":"1"},{"Name":"Procedure","Type":"stringarray",)"
                        R"("uppercase":"true"}])"),
            std::string::npos)
      << schema;
  EXPECT_NE(schema.find(R"("MaxEpisodes":87,"HideSpellOutput":false,)"), std::string::npos);
  EXPECT_NE(
      schema.find(std::string(R"("OutputSpellFields":[)") + kIdErrors +
                  R"(,{"Name":"HRG","Type":"string"},{"Name":"SpellSSC","Type":"stringarray"}])"),
      std::string::npos)
      << schema;
}

TEST(SchemaTest, MethodsFollowTheFixedOrderAndMissingOnesAreSkipped) {
  FixedMode renal("NRD", 1, true, {}), apc("APC", 87, false, {}), ncc("NCC", 250, true, {});
  FixedMode acc("ACC", 1, true, {}), em("EM", 1, true, {});
  const ModeRegistry modes{
      {"ACC", &acc}, {"APC", &apc}, {"EM", &em}, {"NCC", &ncc}, {"NRD", &renal}};
  const std::string schema = Schema(modes, 1 << 16);
  std::vector<std::string> order;
  for (std::size_t at = 0; (at = schema.find(R"({"Name":")", at)) != std::string::npos; ++at) {
    std::size_t start = at + 9;
    std::string name = schema.substr(start, schema.find('"', start) - start);
    if (schema.compare(schema.find('"', start), 15, R"(","Description")") == 0) {
      order.push_back(name);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"APC", "EM", "ACC", "NCC", "NRD"}));
  EXPECT_EQ(Schema({}, 4096), std::string(kHeader) + R"("SpellEpisode":{"Modes":[]}})");
}

TEST(SchemaTest, SmallBufferHoldsThePrefixAndTheResultIsTheFullLength) {
  FixedMode renal("NRD", 1, true, {"Age"});
  const ModeRegistry modes{{"NRD", &renal}};
  const std::string whole = Schema(modes, 4096);
  const auto size = static_cast<int32_t>(whole.size());
  for (uint64_t capacity : {1u, 2u, 10u, static_cast<unsigned>(size)}) {
    int32_t result = 0;
    EXPECT_EQ(Schema(modes, capacity, &result), whole.substr(0, capacity - 1)) << capacity;
    EXPECT_EQ(result, size) << capacity;
  }
  int32_t result = 0;
  EXPECT_EQ(Schema(modes, size + 1, &result), whole);
  EXPECT_EQ(result, size + 1);
}

TEST(SchemaTest, NullBufferOrZeroCapacityWritesNothingAndReturnsTheLength) {
  char buffer[8] = "unused";
  const std::string expected = std::string(kHeader) + R"("SpellEpisode":{"Modes":[]}})";
  Processor processor;
  EXPECT_EQ(processor.GetSchema(nullptr, 100), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(processor.GetSchema(buffer, 0), static_cast<int32_t>(expected.size()));
  EXPECT_STREQ(buffer, "unused");
}

TEST(SchemaTest, UnpreparedProcessorListsNoMethods) {
  Processor processor;
  std::vector<char> buffer(256);
  const int32_t result = processor.GetSchema(buffer.data(), buffer.size());
  const std::string expected = std::string(kHeader) + R"("SpellEpisode":{"Modes":[]}})";
  EXPECT_EQ(std::string(buffer.data()), expected);
  EXPECT_EQ(result, static_cast<int32_t>(expected.size() + 1));
}

// The schema of a processor of its own (the shared one stays unprepared for the other tests),
// prepared on the group-all tables so that every method is initialised.
class PreparedSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(processor_.Prepare(veltra::testing::EncipheredFixture("group-all").c_str()));
  }

  std::string WholeSchema() {
    std::vector<char> buffer(16);
    const int32_t needed = processor_.GetSchema(buffer.data(), buffer.size());
    buffer.resize(static_cast<std::size_t>(needed) + 1);
    EXPECT_EQ(processor_.GetSchema(buffer.data(), buffer.size()), needed + 1);
    return std::string(buffer.data());
  }

  Processor processor_;
};

TEST_F(PreparedSchemaTest, ListsTheSevenMethodsWithTheirFields) {
  const std::string schema = WholeSchema();
  rapidjson::Document document;
  ASSERT_FALSE(document.Parse(schema.c_str()).HasParseError()) << schema;
  std::vector<std::string> names;
  for (const rapidjson::Value& mode : document["SpellEpisode"]["Modes"].GetArray()) {
    names.push_back(mode["Name"].GetString());
    EXPECT_TRUE(mode["MaxEpisodes"].IsInt());
    EXPECT_GT(mode["InputEpisodeFields"].Size(), 1u) << names.back();
    EXPECT_GT(mode["OutputEpisodeFields"].Size(), 2u) << names.back();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}));
  EXPECT_NE(schema.find(R"x({"Name":"NRD","Description":"National Renal Dataset (NRD)",)x"
                        R"("MaxEpisodes":1,"HideSpellOutput":true,)"),
            std::string::npos);
  EXPECT_NE(schema.find(R"({"Name":"Age","Type":"string","required":"true"}],"OutputSpellFields")"),
            std::string::npos);
  EXPECT_NE(schema.find(R"({"Name":"Diagnosis","Type":"stringarray","required":"true",)"
                        R"("requiredLimit":"1","uppercase":"true","persistOnCopy":"true",)"
                        R"("persistOnCopyLimit":"1"})"),
            std::string::npos);
  EXPECT_NE(schema.find(R"({"Name":"RenalAccess","Type":"string"})"), std::string::npos);
  EXPECT_NE(schema.find(R"("MaxEpisodes":87,)"), std::string::npos);
}

}  // namespace
}  // namespace veltra

#include "rules/episode_validator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_fixture.h"

namespace veltra {
namespace {

using testing::RecordWith;

constexpr ErrorCode kBlank = ErrorCode::kBlank;
constexpr ErrorCode kInvalid = ErrorCode::kInvalid;

struct Error {
  std::string field;
  std::string value;
  std::string index;
  ErrorCode code;
  bool operator==(const Error&) const = default;
};

std::vector<Error> ErrorsOf(const DataRecord& record) {
  std::vector<Error> errors;
  for (const ErrorEntry& entry : record.errors) {
    errors.push_back({entry.field, entry.text, entry.index, entry.code});
  }
  return errors;
}

void PrintTo(const Error& error, std::ostream* out) {
  *out << "{" << error.field << ", '" << error.value << "', '" << error.index << "', "
       << static_cast<int>(error.code) << "}";
}

class EpisodeValidatorTest : public ::testing::Test {
 protected:
  EpisodeValidatorTest() {
    lists["Sexes"] = {{"1", 0}, {"2", 0}};
    lists["Icd"] = {{"A", 0}, {"B", 0}};
  }
  StableTextMap<ValidationList> lists;
};

TEST_F(EpisodeValidatorTest, AddCheckNeedsTheList) {
  EpisodeValidator validator(lists);
  EXPECT_TRUE(validator.AddCheck({.field = "SEX", .list = "Sexes"}));
  EXPECT_FALSE(validator.AddCheck({.field = "Age",
                                   .list = "Ages",
                                   .defaultValue = "0",
                                   .errorField = "AGE",
                                   .flagItem = "Flag"}));
  EXPECT_TRUE(validator.AddCheck(
      {.field = "Diagnosis", .list = "Icd", .blankAllowed = true, .errorField = "E"}));
  ASSERT_EQ(validator.checks().size(), 2u);
  EXPECT_EQ(validator.checks()[0].kind, FieldType::kSingle);
  EXPECT_EQ(validator.checks()[1].kind, FieldType::kMulti);
  EXPECT_EQ(validator.checks()[1].errorField, "E");
}

TEST_F(EpisodeValidatorTest, SingleValuedChecks) {
  struct Case {
    const char* what;
    bool blankAllowed;
    const char* defaultValue;
    const char* errorField;
    const char* flagItem;
    const char* value;  // null: the item is absent
    const char* flagBefore;
    const char* valueAfter;
    const char* flagAfter;  // null: no flag item afterwards
    std::vector<Error> errors;
    // clang-format off
  } cases[] = {
      {"valid value", false, "0", "", "Flag", "1", nullptr, "1", nullptr, {}},
      {"invalid value takes the default", false, "0", "", "", "7", nullptr, "0", nullptr,
       {{"SEX", "7", "", kInvalid}}},
      {"invalid value without a default", false, "", "", "", "7", nullptr, "7", nullptr,
       {{"SEX", "7", "", kInvalid}}},
      {"absent value is created, no default", false, "0", "", "", nullptr, nullptr, "", nullptr,
       {{"SEX", "", "", kBlank}}},
      {"empty value", false, "0", "", "", "", nullptr, "", nullptr, {{"SEX", "", "", kBlank}}},
      {"blank allowed: absent stays absent", true, "0", "", "Flag", nullptr, nullptr, nullptr,
       nullptr, {}},
      {"blank allowed: empty passes", true, "0", "", "Flag", "", nullptr, "", nullptr, {}},
      {"blank allowed: invalid still fails", true, "", "", "", "x", nullptr, "x", nullptr,
       {{"SEX", "x", "", kInvalid}}},
      {"error field names the error", false, "", "Gender", "", "7", nullptr, "7", nullptr,
       {{"Gender", "7", "", kInvalid}}},
      {"error field on a blank", false, "", "Gender", "", nullptr, nullptr, "", nullptr,
       {{"Gender", "", "", kBlank}}},
      {"flag F for an invalid value", false, "", "", "Flag", "7", nullptr, "7", "F",
       {{"SEX", "7", "", kInvalid}}},
      {"flag E for a blank", false, "", "", "Flag", nullptr, nullptr, "", "E",
       {{"SEX", "", "", kBlank}}},
      {"an existing flag keeps its value", false, "", "", "Flag", "7", "X", "7", "X",
       {{"SEX", "7", "", kInvalid}}},
      {"case matters", false, "", "", "", "1 ", nullptr, "1 ", nullptr, {{"SEX", "1 ", "", kInvalid}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EpisodeValidator validator(lists);
    ASSERT_TRUE(validator.AddCheck({.field = "SEX",
                                    .list = "Sexes",
                                    .blankAllowed = c.blankAllowed,
                                    .defaultValue = c.defaultValue,
                                    .errorField = c.errorField,
                                    .flagItem = c.flagItem}));
    DataRecord record;
    if (c.value) record.SetItem("SEX", c.value);
    if (c.flagBefore) record.SetItem("Flag", c.flagBefore);
    EXPECT_EQ(validator.Validate(record), c.errors.empty()) << c.what;
    EXPECT_EQ(ErrorsOf(record), c.errors) << c.what;
    const std::string* value = record.FindItem("SEX");
    EXPECT_EQ(value != nullptr, c.valueAfter != nullptr) << c.what;
    if (value && c.valueAfter) {
      EXPECT_EQ(*value, c.valueAfter) << c.what;
    }
    const std::string* flag = record.FindItem("Flag");
    EXPECT_EQ(flag != nullptr, c.flagAfter != nullptr) << c.what;
    if (flag && c.flagAfter) {
      EXPECT_EQ(*flag, c.flagAfter) << c.what;
    }
  }
}

TEST_F(EpisodeValidatorTest, MultiValuedChecks) {
  struct Case {
    const char* what;
    bool blankAllowed;
    const char* defaultValue;
    bool present;
    std::vector<std::string> values;
    std::vector<std::string> valuesAfter;
    std::vector<Error> errors;
    // clang-format off
  } cases[] = {
      {"all valid", false, "", true, {"A", "B"}, {"A", "B"}, {}},
      {"an empty value and an invalid one", false, "", true, {"A", "", "C"}, {"A", "", "C"},
       {{"Diagnosis", "", "1", kInvalid}, {"Diagnosis", "C", "2", kInvalid}}},
      {"blanks allowed skip the empty value", true, "", true, {"A", "", "C"}, {"A", "", "C"},
       {{"Diagnosis", "C", "2", kInvalid}}},
      {"default replaces invalid values", false, "B", true, {"X", "A", "Y"}, {"B", "A", "B"},
       {{"Diagnosis", "X", "0", kInvalid}, {"Diagnosis", "Y", "2", kInvalid}}},
      {"present without values passes", false, "", true, {}, {}, {}},
      {"absent and not blank-allowed", false, "B", false, {}, {}, {{"Diagnosis", "", "0", kBlank}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EpisodeValidator validator(lists);
    ASSERT_TRUE(validator.AddCheck({.field = "Diagnosis",
                                    .list = "Icd",
                                    .blankAllowed = c.blankAllowed,
                                    .defaultValue = c.defaultValue,
                                    .errorField = "Other",
                                    .flagItem = "Flag"}));
    DataRecord record;
    if (c.present) record.Array("Diagnosis") = c.values;
    EXPECT_EQ(validator.Validate(record), c.errors.empty()) << c.what;
    EXPECT_EQ(ErrorsOf(record), c.errors) << c.what;
    ASSERT_TRUE(record.HasArray("Diagnosis")) << c.what;
    EXPECT_EQ(*record.FindArray("Diagnosis"), c.valuesAfter) << c.what;
    EXPECT_FALSE(record.HasItem("Flag")) << c.what;
  }

  EpisodeValidator blankAllowed(lists);
  blankAllowed.AddCheck({.field = "Diagnosis", .list = "Icd", .blankAllowed = true});
  DataRecord absent;
  EXPECT_TRUE(blankAllowed.Validate(absent));
  EXPECT_FALSE(absent.HasArray("Diagnosis"));
}

TEST_F(EpisodeValidatorTest, EveryCheckRunsInOrder) {
  EpisodeValidator validator(lists);
  const ItemCheck checks[] = {
      {.field = "SEX", .list = "Sexes"},
      {.field = "Foo", .list = "Sexes"},  // not a known item: does nothing
      {.field = "Diagnosis", .list = "Icd"},
  };
  validator.AddChecks(checks);
  DataRecord record = RecordWith("Diagnosis", {"Z"});
  EXPECT_FALSE(validator.Validate(record));
  const std::vector<Error> expected = {{"SEX", "", "", kBlank}, {"Diagnosis", "Z", "0", kInvalid}};
  EXPECT_EQ(ErrorsOf(record), expected);
  EXPECT_FALSE(record.HasItem("Foo"));
  EXPECT_FALSE(record.HasArray("Foo"));
}

}  // namespace
}  // namespace veltra

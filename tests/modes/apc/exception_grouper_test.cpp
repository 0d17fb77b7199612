#include "modes/apc/exception_grouper.h"

#include <gtest/gtest.h>

#include "support/component_test_data.h"

namespace veltra {
namespace {

class ExceptionGrouperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ListMap* transplant = test_.List("Transplant", {{"T1", 0}});
    const ListMap* invalid = test_.List("Invalid", {{"T9", 0}});
    test_.Trigger("Core5", "Default", "0", "UZ01Z", "", test_.ItemIn("Procedure", invalid));
    test_.Trigger("Core5", "Default", "0", "WH50A", "", test_.ItemIn("Procedure", transplant));
    ReferenceResolver resolver(test_.data);
    ASSERT_TRUE(grouper_.Build(test_.qualifiers, resolver));
  }

  static DataRecord WithProcedures(Values procedures) {
    DataRecord record;
    record.arrays["Procedure"] = std::move(procedures);
    return record;
  }

  testing::ComponentTestData test_;
  ExceptionGrouper grouper_;
};

TEST_F(ExceptionGrouperTest, RulesDecideTheException) {
  DataRecord record = WithProcedures({"X1", "T1"});
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("ExceptHRG"), "WH50A");
  EXPECT_TRUE(record.errors.empty());

  DataRecord none = WithProcedures({"X1"});
  none.SetItem("ExceptHRG", "OLD");
  EXPECT_TRUE(grouper_.Apply(none));
  EXPECT_EQ(none.ItemText("ExceptHRG"), "OLD");
}

TEST_F(ExceptionGrouperTest, ErrorGroupExceptionIsReported) {
  DataRecord record = WithProcedures({"T9", "T1"});
  EXPECT_TRUE(grouper_.Apply(record));
  EXPECT_EQ(record.ItemText("ExceptHRG"), "UZ01Z");
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].field, "EPISODE");
  EXPECT_EQ(record.errors[0].text, "Global exception grouped to chaper U");
  EXPECT_EQ(record.errors[0].code, ErrorCode::kMessage);
}

TEST(ExceptionGrouper, EmptyExceptionHRGIsWrittenWithoutError) {
  testing::ComponentTestData test;
  test.Trigger("Core5", "Default", "0", "");
  ExceptionGrouper grouper;
  ReferenceResolver resolver(test.data);
  ASSERT_TRUE(grouper.Build(test.qualifiers, resolver));
  DataRecord record;
  EXPECT_TRUE(grouper.Apply(record));
  EXPECT_TRUE(record.HasItem("ExceptHRG"));
  EXPECT_EQ(record.ItemText("ExceptHRG"), "");
  EXPECT_TRUE(record.errors.empty());
}

TEST(ExceptionGrouper, UnbuiltWritesNothing) {
  testing::ComponentTestData test;
  test.Trigger("Core5", "Default", "1", "WH50A");
  ExceptionGrouper grouper;
  ReferenceResolver resolver(test.data);
  EXPECT_FALSE(grouper.Build(test.qualifiers, resolver));
  DataRecord record;
  EXPECT_FALSE(grouper.Apply(record));
  EXPECT_TRUE(record.items.empty());
}

}  // namespace
}  // namespace veltra

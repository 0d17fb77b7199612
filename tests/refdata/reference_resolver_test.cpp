// The resolver every build step uses: a name it cannot resolve gives null and one problem in the
// common wording, and only the first problem is kept.
#include "refdata/reference_resolver.h"

#include <gtest/gtest.h>

#include <string>

namespace veltra {
namespace {

class ReferenceResolverTest : public ::testing::Test {
 protected:
  ReferenceResolverTest() {
    data.lists["ProcHier"]["P1"] = 3;
    TriggerGroup* groups = data.AllocateTriggerGroups(1).data();
    data.triggers["Core5"]["Default"][data.StoreText("0")] = TriggerGroups(groups, 1);
  }

  ReferenceData data;
};

TEST_F(ReferenceResolverTest, ResolvedNamesLeaveNoProblem) {
  ReferenceResolver resolver(data);
  EXPECT_EQ(resolver.List("ProcHier"), data.FindList("ProcHier"));
  EXPECT_EQ(resolver.Codes("Core5", "Default"), data.FindCodeMap("Core5", "Default"));
  EXPECT_EQ(resolver.Triggers("Core5", "Default", "0"),
            data.FindTriggerGroups("Core5", "Default", "0"));
  EXPECT_EQ(resolver.problem(), "");
  EXPECT_EQ(&resolver.data(), &data);
}

TEST_F(ReferenceResolverTest, EachMissingNameIsReportedInOneWording) {
  struct Case {
    const char* what;
    bool (*lookUp)(ReferenceResolver&);
    const char* problem;
  } cases[] = {
      {"list", [](ReferenceResolver& r) { return r.List("DiagHier") == nullptr; },
       R"(no "DiagHier" list)"},
      {"list names are exact", [](ReferenceResolver& r) { return r.List("prochier") == nullptr; },
       R"(no "prochier" list)"},
      {"stage", [](ReferenceResolver& r) { return r.Codes("Core1", "OPCS") == nullptr; },
       R"(no trigger stage "Core1")"},
      {"code type", [](ReferenceResolver& r) { return r.Codes("Core5", "OPCS") == nullptr; },
       R"(no code type "OPCS" in trigger stage "Core5")"},
      {"stage of a code",
       [](ReferenceResolver& r) { return r.Triggers("Core7", "Default", "0") == nullptr; },
       R"(no trigger stage "Core7")"},
      {"code", [](ReferenceResolver& r) { return r.Triggers("Core5", "Default", "1") == nullptr; },
       R"(no code "1" of code type "Default" in trigger stage "Core5")"},
  };
  for (const Case& c : cases) {
    ReferenceResolver resolver(data);
    EXPECT_TRUE(c.lookUp(resolver)) << c.what;
    EXPECT_EQ(resolver.problem(), c.problem) << c.what;
  }
}

TEST_F(ReferenceResolverTest, TheFirstProblemIsKept) {
  ReferenceResolver resolver(data);
  EXPECT_EQ(resolver.List("MTPH"), nullptr);
  EXPECT_NE(resolver.List("ProcHier"), nullptr);
  EXPECT_EQ(resolver.Codes("Core4", "ICD"), nullptr);
  EXPECT_EQ(resolver.problem(), R"(no "MTPH" list)");
}

TEST_F(ReferenceResolverTest, LookupsThroughTheDataRecordNothing) {
  ReferenceResolver resolver(data);
  EXPECT_EQ(resolver.data().FindList("Optional"), nullptr);
  EXPECT_EQ(resolver.problem(), "");
}

}  // namespace
}  // namespace veltra

#include "batch/compare_why.h"

#include <gtest/gtest.h>

#include <string>

namespace veltra::tool {
namespace {

std::string Trace(const std::string& events) {
  return R"({"Trace":{"Format":"VeltraTrace","Version":"1","Events":[)" + events + "]}}";
}

TEST(CompareWhyTest, TracesPartAtTheDeepestStepThatDiffersItself) {
  const std::string request = R"({"Depth":0,"Step":"Request","What":"r"},)";
  const std::string search = R"({"Depth":1,"Step":"FindTrigger","What":"code","Values":{"HRG":")";
  const std::string gate = R"({"Depth":2,"Step":"Gate","What":"g","Outcome":"held"},)";
  const std::string after = R"(,{"Depth":1,"Step":"Derived","What":"next"})";
  const struct {
    const char* name;
    std::string before, now;
    std::size_t event;
    const char* oldEvent;
    const char* newEvent;
  } cases[] = {
      {"the same traces do not part", request + R"({"Depth":1,"Step":"A","What":"x"})",
       request + R"({"Depth":1,"Step":"A","What":"x"})", 0, "", ""},
      {"through the search to the entry that held",
       request + search + R"(A"}},)" + gate +
           R"({"Depth":2,"Step":"Entry","What":"HRG \"A\"","Refs":[{"File":"T.enc","Line":9}],"Outcome":"held"})" +
           after,
       request + search + R"(B"}},)" + gate +
           R"({"Depth":2,"Step":"Entry","What":"HRG \"B\"","Refs":[{"File":"T.enc","Line":9}],"Outcome":"held"})" +
           after,
       4, "Entry: HRG \"A\" [T.enc line 9] -> held", "Entry: HRG \"B\" [T.enc line 9] -> held"},
      {"a step that differs only itself stays", request + search + R"(A"}})" + after,
       request + search + R"(B"}})" + after, 2, "FindTrigger: code {\"HRG\":\"A\"}",
       "FindTrigger: code {\"HRG\":\"B\"}"},
      {"one trace ends first", request + R"({"Depth":1,"Step":"A","What":"x"})",
       request.substr(0, request.size() - 1), 2, "A: x", ""},
  };
  for (const auto& test : cases) {
    std::string oldEvent, newEvent;
    EXPECT_EQ(TracesPart(Trace(test.before), Trace(test.now), oldEvent, newEvent), test.event)
        << test.name;
    EXPECT_EQ(oldEvent, test.oldEvent) << test.name;
    EXPECT_EQ(newEvent, test.newEvent) << test.name;
  }
}

}  // namespace
}  // namespace veltra::tool

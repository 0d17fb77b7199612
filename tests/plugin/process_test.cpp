// Requests and replies through the C exports, before any reference data is prepared: every request
// meets the unknown-method reply, and malformed requests get "{}".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "veltra/plugin.h"

namespace {

using veltra::testing::ProcessRequest;

constexpr const char* kUnknownMethodError =
    "{\"Field\":\"PLUGIN\",\"Message\":\"Unknown grouping method, please use "
    "APC/ACC/PCC/NAC/EM/NCC/RENAL\",\"Value\":\"\",\"Index\":\"\",\"Section\":\"episode\"}";

TEST(Process, RenalRequestGetsTheUnknownMethodReplyExactly) {
  const char* request = R"({"Group":"RENAL","Spell":{"Episodes":[{"Id":"1"}]}})";
  std::vector<char> reply(4096, 'x');
  int32_t result = CS_Process(0, request, reply.data(), reply.size());
  std::string expected = std::string("{\"Success\":false,\"Errors\":[") + kUnknownMethodError +
                         "],\"Episodes\":[{\"Id\":\"1\",\"Success\":false}]}";
  ASSERT_EQ(result, static_cast<int32_t>(expected.size() + 1));
  EXPECT_EQ(std::string(reply.data()), expected);
  EXPECT_EQ(reply[expected.size()], '\0');
}

TEST(Process, EveryGroupBeforePrepareIsUnknown) {
  for (const char* group : {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD", "apc", ""}) {
    std::string reply = ProcessRequest(std::string(R"({"Group":")") + group + R"(","Spell":{}})");
    EXPECT_EQ(reply, std::string("{\"Success\":false,\"Errors\":[") + kUnknownMethodError +
                         "],\"Episodes\":[]}")
        << group;
  }
}

TEST(Process, SpellMembersFollowTheMemberRules) {
  // A second member beginning with "Episodes" appends its episodes after the first's; a number
  // creates no item; "MaxErrors" does not shorten the errors.
  std::string reply = ProcessRequest(
      R"({"Group":"X","MaxErrors":"1","Spell":{"Id":"S","Age":45,)"
      R"("Episodes":[{"Id":"1"}],"EpisodesMore":[{"Id":"2"},{"Id":"3","Age":"45"}]}})");
  EXPECT_NE(reply.find(R"("Episodes":[{"Id":"1","Success":false},{"Id":"2","Success":false},)"
                       R"({"Id":"3","Success":false}])"),
            std::string::npos)
      << reply;
}

TEST(Process, BufferCapacityBoundaries) {
  const char* request =
      R"({"Group":"RENAL","Spell":{"Episodes":[{"Id":"1"},{"Id":"2"},{"Id":"3"},{"Id":"4"}]}})";
  std::string whole = ProcessRequest(request);
  ASSERT_GT(whole.size(), 256u);

  std::vector<char> reply(300, 'x');
  EXPECT_EQ(CS_Process(0, request, reply.data(), 255), 0);
  EXPECT_EQ(reply[0], 'x');
  EXPECT_EQ(CS_Process(0, request, nullptr, 4096), 0);

  int32_t result = CS_Process(0, request, reply.data(), 256);
  EXPECT_EQ(result, static_cast<int32_t>(whole.size()));
  EXPECT_EQ(std::string(reply.data()), whole.substr(0, 255));
  EXPECT_EQ(reply[255], '\0');
  EXPECT_EQ(reply[256], 'x');

  // Fits exactly with its NUL, and one byte short of that.
  std::vector<char> exact(whole.size() + 1);
  EXPECT_EQ(CS_Process(0, request, exact.data(), exact.size()),
            static_cast<int32_t>(whole.size() + 1));
  EXPECT_EQ(std::string(exact.data()), whole);
  std::vector<char> short_by_one(whole.size());
  EXPECT_EQ(CS_Process(0, request, short_by_one.data(), short_by_one.size()),
            static_cast<int32_t>(whole.size()));
  EXPECT_EQ(short_by_one.back(), '\0');
}

TEST(Process, MalformedRequestsGetEmptyObject) {
  std::string deep(100000, '[');
  std::string bigString = R"({"Group":")" + std::string(10 * 1024 * 1024, 'a');
  const std::vector<std::string> requests = {
      "",
      "   ",
      R"({"Group":"APC","Spell":{})",
      R"({"Group":"APC","Spell":{}} x)",
      R"({"Spell":{}})",
      R"([1,2,3])",
      R"("text")",
      R"({"Group":7,"Spell":{}})",
      R"({"Group":"APC"})",
      R"({"Group":"APC","Spell":[]})",
      R"({"Group":"APC","Spell":{"Episodes":{}}})",
      R"({"Group":"APC","Spell":{"Episodes":[1]}})",
      R"({"Group":"APC","Spell":{"EpisodesX":["a"]}})",
      R"({"Group":"APC","MaxErrors":2147483648,"Spell":{}})",
      R"({"Group":"APC","MaxErrors":1.5,"Spell":{}})",
      R"({"Group":"APC","MaxErrors":true,"Spell":{}})",
      deep,
      bigString,
  };
  for (const std::string& request : requests) {
    EXPECT_EQ(ProcessRequest(request), "{}") << request.substr(0, 80);
  }
  std::vector<char> reply(256);
  EXPECT_EQ(CS_Process(0, nullptr, reply.data(), reply.size()), 3);
  EXPECT_STREQ(reply.data(), "{}");
}

TEST(Process, AcceptedOddInputsStillGetAReply) {
  // MaxErrors as a 32-bit integer is accepted; a NUL inside a string is text, and so is UTF-8
  // of any plane, raw or escaped.
  EXPECT_NE(ProcessRequest(R"({"Group":"X","MaxErrors":-5,"Spell":{}})"), "{}");
  std::string withNul =
      ProcessRequest(R"({"Group":"X","Spell":{"Id":"a\u0000b","Episodes":[{"Id":"x\u0000y"}]}})");
  EXPECT_NE(withNul.find(R"({"Id":"x\u0000y","Success":false})"), std::string::npos) << withNul;
  for (const std::string id : {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\\ud83d\\ude00"}) {
    const std::string reply =
        ProcessRequest("{\"Group\":\"X\",\"Spell\":{\"Episodes\":[{\"Id\":\"" + id + "\"}]}}");
    EXPECT_NE(reply.find("\"Id\":\""), std::string::npos) << id;
  }
}

TEST(Process, TextThatIsNotUtf8IsMalformedAsALoneSurrogateIs) {
  // Both would put text into the reply that no strict JSON reader takes.
  for (const std::string id : {"\xff\xfe", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                               "a\xe2\x82", "\\ud800", "\\udc00x"}) {
    EXPECT_EQ(
        ProcessRequest("{\"Group\":\"X\",\"Spell\":{\"Episodes\":[{\"Id\":\"" + id + "\"}]}}"),
        "{}")
        << id;
  }
}

TEST(Process, OtherRootMembersAreIgnored) {
  std::string reply = ProcessRequest(
      R"({"Group":"X","Extra":{"a":[1,2]},"ExtraEpisodeItems":["Id",5],"Spell":{}})");
  EXPECT_EQ(reply.rfind("{\"Success\":false", 0), 0u);
}

}  // namespace

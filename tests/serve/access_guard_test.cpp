// The session token, its comparison and the Host and Origin checks of veltra serve.
#include "serve/access_guard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace veltra::serve {
namespace {

const std::string kToken(64, 'a');

TEST(SessionToken, IsSixtyFourHexDigitsAndNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string token;
    std::string error;
    ASSERT_TRUE(NewToken(token, error)) << error;
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(SessionToken, MatchesOnlyItselfWhole) {
  std::string lastDiffers = kToken;
  lastDiffers.back() = 'b';
  std::string firstDiffers = kToken;
  firstDiffers.front() = 'b';
  const struct {
    std::string presented;
    bool matches;
  } cases[] = {
      {kToken, true},          {lastDiffers, false},         {firstDiffers, false},
      {kToken + "a", false},   {kToken.substr(1), false},    {"", false},
      {std::string(64, 'A'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameToken(c.presented, kToken), c.matches) << c.presented;
  EXPECT_FALSE(SameToken("", "")) << "an empty token never opens the server";
}

TEST(SessionToken, IsPresentedAsABearerAuthorization) {
  const AccessGuard guard(kToken, "127.0.0.1", 8718);
  EXPECT_TRUE(guard.AuthorizationMatches("Bearer " + kToken));
  for (const std::string& header : {kToken, "Bearer  " + kToken, "Bearer " + kToken + " ",
                                   "Basic " + kToken, std::string("Bearer ")}) {
    EXPECT_FALSE(guard.AuthorizationMatches(header)) << header;
  }
}

TEST(HostCheck, AcceptsTheLoopbackNamesWithThePortOnly) {
  const AccessGuard guard(kToken, "127.0.0.1", 8718);
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8718", true},       {"localhost:8718", true},
      {"LocalHost:8718", true},       {"[::1]:8718", true},
      {"127.0.0.1", false},           {"127.0.0.1:8719", false},
      {"attacker.example:8718", false}, {"127.0.0.1:8718.attacker.example", false},
      {"", false},                    {"127.0.0.2:8718", false},
  };
  for (const auto& c : cases) EXPECT_EQ(guard.HostAllowed(c.host), c.allowed) << c.host;
}

TEST(HostCheck, AcceptsTheNameGivenToHost) {
  const AccessGuard guard(kToken, "grouper.ward.example", 9000);
  EXPECT_TRUE(guard.HostAllowed("grouper.ward.example:9000"));
  EXPECT_TRUE(guard.HostAllowed("localhost:9000"));
  EXPECT_FALSE(guard.HostAllowed("other.example:9000"));
  const AccessGuard ipv6(kToken, "::1", 80);
  EXPECT_TRUE(ipv6.HostAllowed("[::1]")) << "port 80 may be left out";
  EXPECT_TRUE(ipv6.HostAllowed("[::1]:80"));
}

TEST(OriginCheck, AcceptsTheServersOwnOrigin) {
  const AccessGuard guard(kToken, "127.0.0.1", 8718);
  EXPECT_TRUE(guard.OriginAllowed("http://127.0.0.1:8718"));
  for (const char* origin : {"https://127.0.0.1:8718", "http://attacker.example:8718", "null",
                             "http://127.0.0.1:8718/", ""}) {
    EXPECT_FALSE(guard.OriginAllowed(origin)) << origin;
  }
}

TEST(LoopbackHost, TellsLoopbackFromOtherAddresses) {
  for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1", "[::1]"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  for (const char* host : {"0.0.0.0", "192.0.2.1", "::", "example.org", ""}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

}  // namespace
}  // namespace veltra::serve

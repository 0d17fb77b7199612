// veltra serve over HTTP on 127.0.0.1: the token, the Host and Origin checks, the methods and
// body types each path takes, the body limit, a client that stalls, the security headers of
// every answer, no CORS, the page's files, and many clients at once.
#include "serve/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "refdata/reference_data_key.h"
#include "serve/access_guard.h"
#include "serve_fixture.h"

namespace veltra::testing {
namespace {

const char kRequest[] =
    R"({"Group":"NRD","Spell":{"Id":"S1","Episodes":[{"Id":"1","RenalMod":"HD","RenalSite":"HOSP","Age":"45"}]}})";

class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(serve::NewToken(*token_, error)) << error;
    serve::ServeSettings settings;
    settings.port = 0;
    settings.maxBodyBytes = 64 * 1024;
    settings.readTimeoutSeconds = 1;
    settings.writeTimeoutSeconds = 1;
    settings.keepAliveSeconds = 1;
    server_ = new serve::Server(*api_, settings, *token_);
    ASSERT_TRUE(server_->Bind(error)) << error;
    runner_ = new std::thread([] { server_->Run(); });
  }

  static void TearDownTestSuite() {
    server_->Stop();
    runner_->join();
    delete runner_;
    delete server_;
  }

  static int port() { return server_->port(); }
  static std::string Host() { return "127.0.0.1:" + std::to_string(port()); }
  static httplib::Headers Authorized() {
    return {{"Authorization", "Bearer " + *token_}, {"Host", Host()}};
  }

  static httplib::Client Client() {
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(5, 0);
    client.set_connection_timeout(5, 0);
    client.set_tcp_nodelay(true);
    return client;
  }

  static inline serve::Api* api_ = new serve::Api(DemoSets(), 0);
  static inline std::string* token_ = new std::string();
  static inline serve::Server* server_ = nullptr;
  static inline std::thread* runner_ = nullptr;
};

TEST_F(ServerTest, GroupsWithTheTokenAndAnswersTheReplyOfVeltraProcess) {
  auto client = Client();
  auto result = client.Post("/api/group", Authorized(), kRequest, "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, ProcessCommandReply(kRequest));
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
}

TEST_F(ServerTest, RefusesWhatItShouldWithAJsonReason) {
  const std::string token = "Bearer " + *token_;
  const std::string wrong = "Bearer " + std::string(64, '0');
  const struct {
    const char* what;
    std::string method, path;
    httplib::Headers headers;
    std::string body, type;
    int status;
  } cases[] = {
      {"no token", "GET", "/api/sets", {{"Host", Host()}}, "", "", 401},
      {"a wrong token",
       "GET",
       "/api/sets",
       {{"Host", Host()}, {"Authorization", wrong}},
       "",
       "",
       401},
      {"the token in the query",
       "GET",
       "/api/sets?token=" + *token_,
       {{"Host", Host()}},
       "",
       "",
       401},
      {"a foreign Host (rebinding)",
       "GET",
       "/api/sets",
       {{"Host", "attacker.example:" + std::to_string(port())}, {"Authorization", token}},
       "",
       "",
       403},
      {"a foreign Host for the page", "GET", "/", {{"Host", "attacker.example"}}, "", "", 403},
      {"another site's page",
       "POST",
       "/api/group",
       {{"Host", Host()}, {"Authorization", token}, {"Origin", "http://attacker.example"}},
       kRequest,
       "application/json",
       403},
      {"a preflight",
       "OPTIONS",
       "/api/group",
       {{"Host", Host()}, {"Origin", "http://attacker.example"}},
       "",
       "",
       403},
      {"GET of a POST path",
       "GET",
       "/api/group",
       {{"Host", Host()}, {"Authorization", token}},
       "",
       "",
       405},
      {"POST of a page file", "POST", "/", {{"Host", Host()}}, "x", "text/plain", 405},
      {"a form post",
       "POST",
       "/api/group",
       {{"Host", Host()}, {"Authorization", token}},
       kRequest,
       "application/x-www-form-urlencoded",
       415},
      {"a compressed body",
       "POST",
       "/api/group",
       {{"Host", Host()}, {"Authorization", token}, {"Content-Encoding", "gzip"}},
       kRequest,
       "application/json",
       415},
      {"a body over the limit",
       "POST",
       "/api/group",
       {{"Host", Host()}, {"Authorization", token}},
       std::string(65 * 1024, ' '),
       "application/json",
       413},
      {"a malformed body",
       "POST",
       "/api/group",
       {{"Host", Host()}, {"Authorization", token}},
       "{\"Group\":",
       "application/json",
       400},
      {"an unknown API path",
       "GET",
       "/api/nothing",
       {{"Host", Host()}, {"Authorization", token}},
       "",
       "",
       404},
      {"an unknown page file", "GET", "/../etc/passwd", {{"Host", Host()}}, "", "", 404},
  };
  for (const auto& c : cases) {
    auto client = Client();
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    request.headers = c.headers;
    if (!c.type.empty()) {
      request.body = c.body;
      request.set_header("Content-Type", c.type);
    }
    auto result = client.send(request);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << c.what;
    EXPECT_EQ(result->body.rfind("{\"Error\":\"", 0), 0u) << c.what << ": " << result->body;
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin")) << c.what;
  }
}

TEST_F(ServerTest, EveryAnswerCarriesTheSecurityHeaders) {
  for (const char* path : {"/", "/app.js", "/style.css", "/api/sets", "/nothing"}) {
    auto client = Client();
    auto result = client.Get(path, Authorized());
    ASSERT_TRUE(result) << path;
    const std::string policy = result->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path;
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << path;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << path;
    EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(result->get_header_value("Referrer-Policy"), "no-referrer") << path;
  }
}

TEST_F(ServerTest, NoAnswerHoldsTheReferenceDataKey) {
  auto client = Client();
  std::vector<std::string> answers;
  for (const char* path : {"/", "/app.js", "/api.js", "/api/sets", "/api/schema"}) {
    answers.push_back(client.Get(path, Authorized())->body);
  }
  for (const char* path : {"/api/group", "/api/explain"}) {
    answers.push_back(client.Post(path, Authorized(), kRequest, "application/json")->body);
  }
  for (const std::string& answer : answers) {
    EXPECT_GT(answer.size(), 2u);
    EXPECT_EQ(answer.find(kDefaultReferenceDataKey), std::string::npos) << answer.substr(0, 200);
  }
}

TEST_F(ServerTest, ServesThePageFilesWithTheirTypes) {
  const struct {
    const char* path;
    const char* type;
  } files[] = {{"/", "text/html"}, {"/app.js", "text/javascript"}, {"/style.css", "text/css"}};
  for (const auto& file : files) {
    auto client = Client();
    auto result = client.Get(file.path, {{"Host", Host()}});
    ASSERT_TRUE(result) << file.path;
    EXPECT_EQ(result->status, 200) << file.path;
    EXPECT_EQ(result->get_header_value("Content-Type").rfind(file.type, 0), 0u) << file.path;
  }
  auto client = Client();
  const std::string page = client.Get("/", {{"Host", Host()}})->body;
  EXPECT_EQ(page.find("<script>"), std::string::npos) << "no inline script";
  EXPECT_EQ(page.find("style="), std::string::npos) << "no inline style";
}

TEST_F(ServerTest, CutsOffAClientThatStallsMidRequest) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const std::string partial = "GET / HTTP/1.1\r\nHost: " + Host() + "\r\n";
  ASSERT_EQ(send(socket, partial.data(), partial.size(), 0), static_cast<ssize_t>(partial.size()));
  timeval wait{10, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  const auto start = std::chrono::steady_clock::now();
  char buffer[512];
  while (recv(socket, buffer, sizeof(buffer), 0) > 0) {
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  close(socket);
  EXPECT_LT(waited, std::chrono::seconds(5)) << "the read time-out is 1 s";
}

TEST_F(ServerTest, AnswersManyClientsAtOnce) {
  const std::string expected = ProcessCommandReply(kRequest);
  std::vector<std::thread> clients;
  std::vector<int> matched(8, 0);
  for (std::size_t i = 0; i < matched.size(); ++i) {
    clients.emplace_back([&, i] {
      auto client = Client();
      client.set_keep_alive(true);
      for (int n = 0; n < 50; ++n) {
        auto result = client.Post("/api/group", Authorized(), kRequest, "application/json");
        if (result && result->status == 200 && result->body == expected) ++matched[i];
      }
    });
  }
  for (std::thread& client : clients) client.join();
  for (int count : matched) EXPECT_EQ(count, 50);
}

TEST_F(ServerTest, CountsWhatItAnsweredWithoutKeepingAnyBody) {
  // An answer is counted once it has gone out, so a count may come a moment after its answer:
  // the earlier tests' last answers too, which must be in before this test's are made.
  const auto total = [](const serve::ServeCounts& counts) {
    return counts.page + counts.api + counts.refused + counts.rejected + counts.failed;
  };
  serve::ServeCounts before = server_->Counts();
  for (int wait = 0; wait < 200; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const serve::ServeCounts now = server_->Counts();
    if (total(now) == total(before)) break;
    before = now;
  }
  auto client = Client();
  client.Get("/", {{"Host", Host()}});
  client.Get("/api/sets", Authorized());
  client.Get("/api/sets", {{"Host", Host()}});
  client.Post("/api/group", Authorized(), "{", "application/json");
  serve::ServeCounts after = server_->Counts();
  for (int wait = 0; wait < 200 && total(after) - total(before) < 4; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    after = server_->Counts();
  }
  EXPECT_EQ(after.page - before.page, 1u);
  EXPECT_EQ(after.api - before.api, 1u);
  EXPECT_EQ(after.refused - before.refused, 1u);
  EXPECT_EQ(after.rejected - before.rejected, 1u);
  EXPECT_EQ(after.failed, 0u);
}

}  // namespace
}  // namespace veltra::testing

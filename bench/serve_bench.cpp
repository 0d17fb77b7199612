// `veltra serve` under load on 127.0.0.1: the demo requests of every method (data/demo/
// activity/*.jsonl) posted to /api/group over keep-alive connections by 1 and by
// VELTRA_BENCH_SERVE_CLIENTS clients at once (default 4), each client a fixed number of requests
// (VELTRA_BENCH_SERVE_REQUESTS, default 3000), beside `veltra process` grouping the same number
// of the same requests as a whole process (start, Prepare, one request a line in, one reply a
// line out). The server is the real command, started on a free port and stopped by a signal;
// every request is bounded by a 5 s time-out, and a run stops at the first failure.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scale_bench_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using veltra::bench::Fixed;

const fs::path kWork = fs::path(VELTRA_BENCH_WORK) / "serve";

int Setting(const char* name, double fallback) {
  const double value = veltra::bench::NumberSetting(name, fallback);
  return value >= 1 ? static_cast<int>(value) : 1;
}

int RequestsPerClient() { return Setting("VELTRA_BENCH_SERVE_REQUESTS", 3000); }
int Clients() { return Setting("VELTRA_BENCH_SERVE_CLIENTS", 4); }
std::string DataFolder() { return (kWork / "data").string() + "/"; }

const std::vector<std::string>& Requests() {
  static const std::vector<std::string> requests = [] {
    std::vector<std::string> all;
    for (const char* method : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
      for (std::string& request : veltra::bench::ReadRequests(
               fs::path(VELTRA_SOURCE_DIR) / "data/demo/activity" / (std::string(method) + ".jsonl"),
               1000)) {
        all.push_back(std::move(request));
      }
    }
    return all;
  }();
  return requests;
}

// The running `veltra serve`: its port, token and process.
struct RunningServer {
  pid_t pid = 0;
  int port = 0;
  std::string token;
};

bool StartServer(RunningServer& server) {
#ifdef VELTRA_TOOL_PATH
  fs::create_directories(kWork);
  const std::string encipher = std::string("'") + VELTRA_TOOL_PATH + "' refdata encrypt --force '" +
                               VELTRA_SOURCE_DIR + "/data/demo/reference/' '" + DataFolder() +
                               "' >/dev/null";
  if (std::system(encipher.c_str()) != 0) return false;
  int output[2];
  if (pipe(output) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::string tool = VELTRA_TOOL_PATH;
  std::string data = DataFolder();
  char serve[] = "serve", dataFlag[] = "--data", portFlag[] = "--port", anyPort[] = "0";
  char* arguments[] = {tool.data(), serve, dataFlag, data.data(), portFlag, anyPort, nullptr};
  const int spawned = posix_spawn(&server.pid, tool.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) return false;
  std::string printed;
  char chunk[256];
  for (ssize_t n; printed.find("#token=") == std::string::npos ||
                  printed.find('\n', printed.find("#token=")) == std::string::npos;) {
    n = read(output[0], chunk, sizeof chunk);
    if (n <= 0) break;
    printed.append(chunk, static_cast<std::size_t>(n));
  }
  close(output[0]);
  const std::size_t at = printed.find("http://127.0.0.1:");
  const std::size_t token = printed.find("#token=");
  if (at == std::string::npos || token == std::string::npos) return false;
  server.port = std::atoi(printed.c_str() + at + 17);
  server.token = printed.substr(token + 7, 64);
  return true;
#else
  (void)server;
  return false;
#endif
}

RunningServer& Server() {
  static RunningServer server;
  static const bool started = StartServer(server);
  if (!started) server.port = 0;
  return server;
}

void StopServer() {
  RunningServer& server = Server();
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  int status = 0;
  waitpid(server.pid, &status, 0);
}

void BM_ServeGroup(benchmark::State& state) {
  const RunningServer& server = Server();
  if (server.port == 0) {
    state.SkipWithError("veltra serve did not start");
    return;
  }
  httplib::Client client("127.0.0.1", server.port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(5, 0);
  client.set_connection_timeout(5, 0);
  const httplib::Headers headers = {{"Authorization", "Bearer " + server.token}};
  const std::vector<std::string>& requests = Requests();
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 7;
  for (auto _ : state) {
    const std::string& request = requests[next++ % requests.size()];
    auto result = client.Post("/api/group", headers, request, "application/json");
    if (!result || result->status != 200) {
      state.SkipWithError("a request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ProcessCommand(benchmark::State& state) {
#ifdef VELTRA_TOOL_PATH
  if (Server().port == 0) {
    state.SkipWithError("the demo data could not be prepared");
    return;
  }
  const fs::path input = kWork / "requests.jsonl";
  {
    std::ofstream out(input, std::ios::binary);
    const std::vector<std::string>& requests = Requests();
    for (int i = 0; i < RequestsPerClient(); ++i) out << requests[i % requests.size()] << '\n';
  }
  const std::string command = std::string("'") + VELTRA_TOOL_PATH + "' process --data '" +
                              DataFolder() + "' < '" + input.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("veltra process failed");
  }
  state.SetItemsProcessed(state.iterations() * RequestsPerClient());
#else
  state.SkipWithError("built without the veltra command");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int clients = Clients();
  const int repetitions = veltra::bench::Repetitions();
  benchmark::RegisterBenchmark("ServeGroup1", BM_ServeGroup)
      ->Iterations(RequestsPerClient())
      ->Repetitions(repetitions)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ServeGroupMany", BM_ServeGroup)
      ->Iterations(RequestsPerClient())
      ->Threads(clients)
      ->Repetitions(repetitions)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ProcessCommand", BM_ProcessCommand)
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  veltra::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  StopServer();

  veltra::bench::SummaryRows rows;
  const auto process = reporter.Find("ProcessCommand");
  const struct {
    const char* name;
    int count;
  } runs[] = {{"ServeGroup1", 1}, {"ServeGroupMany", clients}};
  for (const auto& run : runs) {
    const auto served = reporter.Find(run.name);
    const double ratio = process.itemsPerSecond > 0 ? served.itemsPerSecond / process.itemsPerSecond : 0;
    rows.Add("| veltra serve, POST /api/group, " + std::to_string(run.count) + " client" +
             (run.count == 1 ? "" : "s") + " on 127.0.0.1 (demo requests, keep-alive) | " +
             Fixed(served.itemsPerSecond, 0) + " requests/s | veltra process, 1 process, " +
             std::to_string(RequestsPerClient()) + " requests: " +
             Fixed(process.itemsPerSecond, 0) + " requests/s | " + Fixed(ratio, 2) +
             "x | none yet | measured |");
  }
  return 0;
}

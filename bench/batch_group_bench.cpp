// `veltra group` file in, file out: the demo admitted care extract (data/demo/activity/
// apc-extract.csv) copied VELTRA_BENCH_BATCH_COPIES times (default 52632, 1,000,008 rows, each copy
// with its own SpellIds) is grouped by the command as a whole process, writing its output and
// errors files, on 1, 2, 4 and 8 threads and on as many threads as the machine has cores. The
// output and errors files of the run before are removed, untimed, before each run: replacing a
// file of the same size costs the file system about a tenth of a second on its own, the same on
// one thread as on many. The floor is the same spells as JSON requests (data/demo/activity/
// apc.jsonl, the requests the extract stands for) through CS_Process on one thread in this
// process: the grouping that no batch can avoid. The ratio, batch time over floor time on one
// thread, is what the batch adds (reading, requests, replies, writing, starting the process and
// preparing). Targets: one thread at least 1.5 times the 57,000 rows/s of the batch before it read
// in pieces; every thread count up to the cores at least 0.85 of the thread count as speed-up over
// one thread. The peak memory of each count is the largest resident set of its runs. Run with
// --benchmark_enable_random_interleaving=true (scripts/bench does), the repetitions of every count
// and of the ceiling are shuffled together, so that a change in the machine's load touches them
// alike.
//
// The machine's own ceiling beside each count: as many independent one-thread `veltra group`
// processes at once, each on its own copy of the file, writing its own files. The rate of each
// over the rate of one run alone is what any one process can reach on this machine with that many
// cores busy (the clock, the shared cache and the memory shared by the cores); a thread count's
// share per thread over that ceiling is the part of the loss that is the batch's own.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scale_bench_support.h"
#include "veltra/plugin.h"

namespace {

namespace fs = std::filesystem;
using veltra::bench::Fixed;

const fs::path kWork = fs::path(VELTRA_BENCH_WORK) / "batch";
const fs::path kActivity = fs::path(VELTRA_SOURCE_DIR) / "data/demo/activity";

int Copies() {
  const double copies = veltra::bench::NumberSetting("VELTRA_BENCH_BATCH_COPIES", 52632);
  return copies >= 1 ? static_cast<int>(copies) : 1;
}

std::string DataFolder() { return (kWork / "data").string() + "/"; }
std::string InputFile() { return (kWork / "apc.csv").string(); }
fs::path CeilingFolder() { return kWork / "ceiling"; }

// Enciphers the demo tables and writes the copied extract; returns its number of rows.
int64_t PrepareInput() {
#ifdef VELTRA_TOOL_PATH
  fs::create_directories(kWork / "data");
  const std::string command = std::string("'") + VELTRA_TOOL_PATH + "' refdata encrypt --force '" +
                              VELTRA_SOURCE_DIR + "/data/demo/reference/' '" + DataFolder() +
                              "' >/dev/null";
  if (std::system(command.c_str()) != 0) return 0;
#endif
  std::ifstream in(kActivity / "apc-extract.csv", std::ios::binary);
  std::string header;
  std::getline(in, header);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) rows.push_back(line);
  }
  std::ofstream out(InputFile(), std::ios::binary);
  out << header << "\n";
  for (int copy = 0; copy < Copies(); ++copy) {
    const std::string suffix = std::string(1, '-') + std::to_string(copy);
    for (const std::string& row : rows) {
      const std::size_t comma = row.find(',');
      out << row.substr(0, comma) << suffix << row.substr(comma) << "\n";
    }
  }
  return static_cast<int64_t>(rows.size()) * Copies();
}

int64_t Rows() {
  static const int64_t rows = PrepareInput();
  return rows;
}

// Peak resident set of the runs of each thread count, in MiB.
std::map<int, double>& PeakMemory() {
  static std::map<int, double> peaks;
  return peaks;
}

std::vector<int> ThreadCounts() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts;
  for (int count = 1; count < cores; count *= 2) counts.push_back(count);
  counts.push_back(cores);
  return counts;
}

#ifdef VELTRA_TOOL_PATH
// The command that groups `input` on `threads` threads into `output` and `errors`.
std::string GroupCommand(int threads, const fs::path& input, const fs::path& output,
                         const fs::path& errors) {
  return std::string("'") + VELTRA_TOOL_PATH + "' group --method APC --data '" + DataFolder() +
         "' --carry Note --no-progress --threads " + std::to_string(threads) + " '" +
         input.string() + "' -o '" + output.string() + "' --errors '" + errors.string() +
         "' >/dev/null 2>&1";
}

void RemoveOutputs(const std::vector<fs::path>& files) {
  std::error_code ignored;
  for (const fs::path& file : files) fs::remove(file, ignored);
}

// Copy `number` of the input, for the processes of the machine's ceiling; empty when it could not
// be made.
fs::path InputCopy(int number) {
  const fs::path copy = CeilingFolder() / ("apc-" + std::to_string(number) + ".csv");
  std::error_code status;
  if (fs::exists(copy, status) &&
      fs::file_size(copy, status) == fs::file_size(InputFile(), status)) {
    return copy;
  }
  fs::create_directories(CeilingFolder(), status);
  if (!fs::copy_file(InputFile(), copy, fs::copy_options::overwrite_existing, status)) return {};
  return copy;
}

// Runs every command at once, each in its own shell; true when all of them succeeded. `peakMiB`
// is raised to the largest resident set of any of them.
bool RunTogether(const std::vector<std::string>& commands, double& peakMiB) {
  std::vector<pid_t> children;
  bool succeeded = true;
  for (const std::string& command : commands) {
    char shell[] = "/bin/sh";
    char option[] = "-c";
    std::vector<char> text(command.begin(), command.end());
    text.push_back('\0');
    char* arguments[] = {shell, option, text.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, shell, nullptr, nullptr, arguments, environ) != 0) {
      succeeded = false;
      continue;
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    struct rusage usage {};
    succeeded = wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0 && succeeded;
    peakMiB = std::max(peakMiB, static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  return succeeded;
}
#endif

void BM_BatchGroupFile(benchmark::State& state) {
#ifdef VELTRA_TOOL_PATH
  if (Rows() == 0) {
    state.SkipWithError("the demo data could not be prepared");
    return;
  }
  const std::vector<fs::path> outputs{kWork / "out.csv", kWork / "errors.csv"};
  const std::string command =
      GroupCommand(static_cast<int>(state.range(0)), InputFile(), outputs[0], outputs[1]);
  for (auto _ : state) {
    state.PauseTiming();
    RemoveOutputs(outputs);
    state.ResumeTiming();
    if (!RunTogether({command}, PeakMemory()[static_cast<int>(state.range(0))])) {
      state.SkipWithError("veltra group failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * Rows());
#else
  state.SkipWithError("built without the veltra command");
#endif
}

// N independent one-thread runs at once, each on its own copy of the input; items: the rows of
// all of them.
void BM_MachineCeiling(benchmark::State& state) {
#ifdef VELTRA_TOOL_PATH
  const int processes = static_cast<int>(state.range(0));
  if (Rows() == 0) {
    state.SkipWithError("the demo data could not be prepared");
    return;
  }
  std::vector<std::string> commands;
  std::vector<fs::path> outputs;
  for (int number = 0; number < processes; ++number) {
    const fs::path input = InputCopy(number);
    if (input.empty()) {
      state.SkipWithError("the copies of the input could not be made");
      return;
    }
    const std::string stem = (CeilingFolder() / std::to_string(number)).string();
    outputs.push_back(stem + "-out.csv");
    outputs.push_back(stem + "-errors.csv");
    commands.push_back(GroupCommand(1, input, outputs[outputs.size() - 2], outputs.back()));
  }
  for (auto _ : state) {
    state.PauseTiming();
    RemoveOutputs(outputs);
    state.ResumeTiming();
    double peakMiB = 0;
    if (!RunTogether(commands, peakMiB)) state.SkipWithError("veltra group failed");
  }
  RemoveOutputs(outputs);
  state.SetItemsProcessed(state.iterations() * Rows() * processes);
#else
  state.SkipWithError("built without the veltra command");
#endif
}

void BM_ProcessFloor(benchmark::State& state) {
  if (Rows() == 0 || !CS_Prepare(DataFolder().c_str())) {
    state.SkipWithError("the demo data could not be prepared");
    return;
  }
  const std::vector<std::string> requests =
      veltra::bench::ReadRequests(kActivity / "apc.jsonl", 1000);
  int64_t episodes = 0;
  for (const std::string& request : requests) {
    for (std::size_t at = request.find("{\"Id\""); at != std::string::npos;
         at = request.find("{\"Id\"", at + 1)) {
      ++episodes;
    }
  }
  std::vector<char> reply(1 << 20);
  for (auto _ : state) {
    for (int copy = 0; copy < Copies(); ++copy) {
      for (const std::string& request : requests) {
        benchmark::DoNotOptimize(CS_Process(0, request.c_str(), reply.data(), reply.size()));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * episodes * Copies());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const double minTime = veltra::bench::NumberSetting("VELTRA_BENCH_MIN_TIME", 0.5);
  const std::vector<int> counts = ThreadCounts();
  // The batch and the machine's ceiling, on the same thread counts and runs.
  using Run = void (*)(benchmark::State&);
  for (auto [name, run] : {std::pair<const char*, Run>{"BatchGroupFile", BM_BatchGroupFile},
                           std::pair<const char*, Run>{"MachineCeiling", BM_MachineCeiling}}) {
    auto* family = benchmark::RegisterBenchmark(name, run);
    for (int count : counts) family->Arg(count);
    family->MinTime(minTime)
        ->Repetitions(veltra::bench::Repetitions())
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ProcessFloor", BM_ProcessFloor)
      ->MinTime(minTime)
      ->Repetitions(veltra::bench::Repetitions())
      ->Unit(benchmark::kMillisecond);
  veltra::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  veltra::bench::SummaryRows rows;
  const auto floor = reporter.Find("ProcessFloor");
  const double single = reporter.Find("BatchGroupFile/1").itemsPerSecond;
  constexpr double kBefore = 57000;  // rows/s of one thread before the batch read in pieces
  const double floorRatio = single > 0 ? floor.itemsPerSecond / single : 0;
  rows.Add("| Batch group, file in and out, 1 thread (" + std::to_string(Rows()) +
           " demo rows) | " + Fixed(single, 0) + " rows/s, peak " + Fixed(PeakMemory()[1], 0) +
           " MiB | CS_Process alone, 1 thread " + Fixed(floor.itemsPerSecond, 0) +
           " episodes/s | " + Fixed(floorRatio, 2) + "x floor | at least " +
           Fixed(1.5 * kBefore, 0) + " rows/s (1.5 x 57000) | " +
           veltra::bench::Verdict(single / kBefore, 1.5, false) + " |");
  const double alone = reporter.Find("MachineCeiling/1").itemsPerSecond;
  for (int count : counts) {
    // Of each of `count` one-thread processes at once, over one alone.
    const double each =
        reporter.Find("MachineCeiling/" + std::to_string(count)).itemsPerSecond / count;
    const double ceiling = alone > 0 ? each / alone : 0;
    if (count > 1) {
      const double rate = reporter.Find("BatchGroupFile/" + std::to_string(count)).itemsPerSecond;
      const double speedup = single > 0 ? rate / single : 0;
      const double perThread = speedup / count;
      rows.Add("| Batch group, file in and out, " + std::to_string(count) + " threads | " +
               Fixed(rate, 0) + " rows/s, peak " + Fixed(PeakMemory()[count], 0) +
               " MiB | 1 thread " + Fixed(single, 0) + " rows/s; machine ceiling " +
               Fixed(ceiling, 2) + " per process | " + Fixed(speedup, 2) + "x speed-up, " +
               Fixed(perThread, 2) + " per thread (" +
               Fixed(ceiling > 0 ? perThread / ceiling : 0, 2) +
               " of the ceiling) | at least 0.85 per thread | " +
               veltra::bench::Verdict(perThread, 0.85, false) + " |");
    }
    rows.Add("| Machine ceiling, " + std::to_string(count) + " one-thread `veltra group` process" +
             (count == 1 ? "" : "es") + " at once | " + Fixed(each, 0) +
             " rows/s each | 1 process alone " + Fixed(alone, 0) + " rows/s | " +
             Fixed(ceiling, 2) +
             " per process | what one process can reach (reference) | "
             "not a target |");
  }
  return 0;
}

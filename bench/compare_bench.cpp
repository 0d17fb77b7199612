// `veltra compare` against `veltra group`, each as a whole process on the same file and the same
// threads: the demo admitted care extract (data/demo/activity/apc-extract.csv) repeated to
// VELTRA_BENCH_COMPARE_ROWS rows (default 1000000, each copy with its own SpellIds), grouped on
// VELTRA_BENCH_COMPARE_THREADS threads (default: one per core). The new set of compare is the demo
// tables with one trigger entry, one rule and one trimpoint changed, so that about a third of the
// rows move and are written as changes. Two ratios of wall time: compare over group (target at
// most 2.2) and group --report over group (target at most 1.05).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scale_bench_support.h"

namespace {

namespace fs = std::filesystem;
using veltra::bench::Fixed;

const fs::path kWork = fs::path(VELTRA_BENCH_WORK) / "compare";
const fs::path kDemo = fs::path(VELTRA_SOURCE_DIR) / "data/demo";

int64_t RowsWanted() {
  const double rows = veltra::bench::NumberSetting("VELTRA_BENCH_COMPARE_ROWS", 1000000);
  return rows >= 1 ? static_cast<int64_t>(rows) : 1;
}

int Threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(
      veltra::bench::NumberSetting("VELTRA_BENCH_COMPARE_THREADS", cores == 0 ? 1 : cores));
}

std::string Folder(const char* name) { return (kWork / name).string() + "/"; }
std::string InputFile() { return (kWork / "apc.csv").string(); }

std::string Quote(const std::string& text) { return "'" + text + "'"; }

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The demo tables with the three changes the compare tests make to their own fixture.
bool WriteNewTables() {
  const fs::path plain = kWork / "new-plain";
  fs::remove_all(plain);
  fs::copy(kDemo / "reference", plain);
  const struct {
    const char* table;
    const char* from;
    const char* to;
  } edits[] = {
      {"TriggerAndRulesToHrg.csv", "Core1,ICD,K201,ALWAYS,TL17B,", "Core1,ICD,K201,ALWAYS,TL17C,"},
      {"RuleDefs.csv", "CC_3,SumListValues,Diagnosis,1,24,3,", "CC_3,SumListValues,Diagnosis,1,24,4,"},
      {"Trimpoint.csv", "keyhole with comorbidity,,2,4,7", "keyhole with comorbidity,,2,4,3"},
  };
  for (const auto& edit : edits) {
    std::stringstream text;
    text << std::ifstream(plain / edit.table, std::ios::binary).rdbuf();
    std::string table = text.str();
    const std::size_t at = table.find(edit.from);
    if (at == std::string::npos) return false;
    table.replace(at, std::string(edit.from).size(), edit.to);
    std::ofstream(plain / edit.table, std::ios::binary) << table;
  }
  return true;
}

// Enciphers both sets and writes the input; returns its number of rows (0 on failure).
int64_t PrepareInput() {
#ifdef VELTRA_TOOL_PATH
  fs::create_directories(kWork);
  const std::string encrypt = Quote(VELTRA_TOOL_PATH) + " refdata encrypt --force ";
  if (!WriteNewTables() ||
      !Run(encrypt + Quote((kDemo / "reference").string() + "/") + " " + Quote(Folder("old")) +
           " >/dev/null") ||
      !Run(encrypt + Quote(Folder("new-plain")) + " " + Quote(Folder("new")) + " >/dev/null")) {
    return 0;
  }
#endif
  std::ifstream in(kDemo / "activity/apc-extract.csv", std::ios::binary);
  std::string header;
  std::getline(in, header);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) rows.push_back(line);
  }
  if (rows.empty()) return 0;
  std::ofstream out(InputFile(), std::ios::binary);
  out << header << "\n";
  const int64_t wanted = RowsWanted();
  for (int64_t written = 0, copy = 0; written < wanted; ++copy) {
    const std::string suffix = std::string(1, '-') + std::to_string(copy);
    for (std::size_t i = 0; i < rows.size() && written < wanted; ++i, ++written) {
      const std::size_t comma = rows[i].find(',');
      out << rows[i].substr(0, comma) << suffix << rows[i].substr(comma) << "\n";
    }
  }
  return wanted;
}

int64_t Rows() {
  static const int64_t rows = PrepareInput();
  return rows;
}

void TimeCommand(benchmark::State& state, const std::string& arguments) {
#ifdef VELTRA_TOOL_PATH
  if (Rows() == 0) {
    state.SkipWithError("the demo data could not be prepared");
    return;
  }
  const std::string command = Quote(VELTRA_TOOL_PATH) + " " + arguments +
                              " --method APC --carry Note --no-progress --threads " +
                              std::to_string(Threads()) + " " + Quote(InputFile()) +
                              " >/dev/null 2>&1";
  for (auto _ : state) {
    if (!Run(command)) state.SkipWithError("the command failed");
  }
  state.SetItemsProcessed(state.iterations() * Rows());
#else
  (void)arguments;
  state.SkipWithError("built without the veltra command");
#endif
}

void BM_Group(benchmark::State& state) {
  TimeCommand(state, "group --data " + Quote(Folder("old")) + " -o " +
                         Quote((kWork / "out.csv").string()));
}

void BM_GroupReport(benchmark::State& state) {
  TimeCommand(state, "group --data " + Quote(Folder("old")) + " -o " +
                         Quote((kWork / "out.csv").string()) + " --report " +
                         Quote((kWork / "summary.html").string()));
}

void BM_Compare(benchmark::State& state) {
  TimeCommand(state, "compare --old " + Quote(Folder("old")) + " --new " + Quote(Folder("new")) +
                         " -o " + Quote((kWork / "changes.csv").string()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const double minTime = veltra::bench::NumberSetting("VELTRA_BENCH_MIN_TIME", 0.5);
  using Timed = void (*)(benchmark::State&);
  const std::pair<const char*, Timed> timed[] = {
      {"Group", BM_Group}, {"GroupReport", BM_GroupReport}, {"Compare", BM_Compare}};
  for (const auto& [name, function] : timed) {
    benchmark::RegisterBenchmark(name, function)
        ->MinTime(minTime)
        ->Repetitions(veltra::bench::Repetitions())
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  veltra::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto group = reporter.Find("Group");
  const auto report = reporter.Find("GroupReport");
  const auto compare = reporter.Find("Compare");
  auto ratio = [&](const auto& figures) {
    return group.secondsPerIteration > 0 ? figures.secondsPerIteration / group.secondsPerIteration
                                         : 0;
  };
  const std::string where = " (" + std::to_string(Rows()) + " APC rows, " +
                            std::to_string(Threads()) + " threads)";
  const std::string against = "veltra group " + Fixed(group.secondsPerIteration, 2) + " s";
  veltra::bench::SummaryRows rows;
  rows.Add("| Compare, two sets in one pass" + where + " | " +
           Fixed(compare.secondsPerIteration, 2) + " s | " + against + " | " +
           Fixed(ratio(compare), 2) + "x | at most 2.2x | " +
           veltra::bench::Verdict(ratio(compare), 2.2) + " |");
  rows.Add("| Group with --report" + where + " | " + Fixed(report.secondsPerIteration, 2) +
           " s | " + against + " | " + Fixed(ratio(report), 3) + "x | at most 1.05x | " +
           veltra::bench::Verdict(ratio(report), 1.05) + " |");
  return 0;
}

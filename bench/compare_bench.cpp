// `veltra compare` against `veltra group`, each as a whole process on the same file and the same
// threads: the demo admitted care extract (data/demo/activity/apc-extract.csv) repeated to
// VELTRA_BENCH_COMPARE_ROWS rows (default 1000000, each copy with its own SpellIds), grouped on
// VELTRA_BENCH_COMPARE_THREADS threads (default: one per core). The new set of compare is the demo
// tables with one trigger entry, one rule and one trimpoint changed, so that about a third of the
// rows move and are written as changes. The three commands run in turn, and each ratio (compare
// over group, target at most 2.2; group --report over group, target at most 1.05) is taken within
// one turn, its median reported: wall time, and the processor time of the commands beside it.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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

// Wall and processor seconds (of the command's processes) of one run; negative when it failed.
struct Timing {
  double wall = -1;
  double cpu = -1;
};

double ChildSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Timing TimeCommand(const std::string& arguments) {
#ifdef VELTRA_TOOL_PATH
  const std::string command = Quote(VELTRA_TOOL_PATH) + " " + arguments +
                              " --method APC --carry Note --no-progress --threads " +
                              std::to_string(Threads()) + " " + Quote(InputFile()) +
                              " >/dev/null 2>&1";
  const double cpuBefore = ChildSeconds();
  const auto start = std::chrono::steady_clock::now();
  if (!Run(command)) return {};
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), ChildSeconds() - cpuBefore};
#else
  (void)arguments;
  return {};
#endif
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  if (Rows() == 0) {
    std::fprintf(stderr, "compare_bench: the demo data could not be prepared\n");
    return 1;
  }
  const std::string output = " -o " + Quote((kWork / "out.csv").string());
  const std::string group = "group --data " + Quote(Folder("old")) + output;
  const std::string report = group + " --report " + Quote((kWork / "summary.html").string());
  const std::string compare = "compare --old " + Quote(Folder("old")) + " --new " +
                              Quote(Folder("new")) + " -o " +
                              Quote((kWork / "changes.csv").string());
  // The three commands in turn, again and again; each ratio is taken within one turn, so that a
  // change in the machine's load touches both of its sides.
  const int turns = std::max(veltra::bench::Repetitions(), 5);
  std::vector<double> groupWall, compareWall, reportWall, compareRatio, reportRatio, compareCpu,
      reportCpu;
  TimeCommand(group);  // warms the file cache
  for (int turn = 0; turn < turns; ++turn) {
    const Timing grouped = TimeCommand(group);
    const Timing compared = TimeCommand(compare);
    const Timing reported = TimeCommand(report);
    if (grouped.wall <= 0 || compared.wall <= 0 || reported.wall <= 0) {
      std::fprintf(stderr, "compare_bench: a command failed\n");
      return 1;
    }
    std::printf("turn %d: group %.2f s, compare %.2f s, group --report %.2f s\n", turn + 1,
                grouped.wall, compared.wall, reported.wall);
    groupWall.push_back(grouped.wall);
    compareWall.push_back(compared.wall);
    reportWall.push_back(reported.wall);
    compareRatio.push_back(compared.wall / grouped.wall);
    reportRatio.push_back(reported.wall / grouped.wall);
    compareCpu.push_back(compared.cpu / grouped.cpu);
    reportCpu.push_back(reported.cpu / grouped.cpu);
  }
  const std::string where = " (" + std::to_string(Rows()) + " APC rows, " +
                            std::to_string(Threads()) + " threads, median of " +
                            std::to_string(turns) + " paired runs)";
  const std::string against = "veltra group " + Fixed(Median(groupWall), 2) + " s";
  veltra::bench::SummaryRows rows;
  rows.Add("| Compare, two sets in one pass" + where + " | " + Fixed(Median(compareWall), 2) +
           " s | " + against + " | " + Fixed(Median(compareRatio), 2) + "x wall, " +
           Fixed(Median(compareCpu), 2) + "x processor | at most 2.2x | " +
           veltra::bench::Verdict(Median(compareRatio), 2.2) + " |");
  rows.Add("| Group with --report" + where + " | " + Fixed(Median(reportWall), 2) + " s | " +
           against + " | " + Fixed(Median(reportRatio), 3) + "x wall, " +
           Fixed(Median(reportCpu), 3) + "x processor | at most 1.05x | " +
           veltra::bench::Verdict(Median(reportRatio), 1.05) + " |");
  return 0;
}

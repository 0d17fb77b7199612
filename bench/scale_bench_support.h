// What the national-scale benchmarks share: where the scale set lives, reading its requests, the
// process's resident memory, the settings scripts/bench passes through the environment, and the
// figures each program hands back to scripts/bench as Markdown table rows.
//
// The scale set is the folder VELTRA_SCALE_DIR (default: the benchmark work folder's "scale"),
// made by gen_scale_data and `veltra refdata encrypt` as scripts/bench does: reference/ (plain
// tables), data/ (the same, enciphered) and activity/ (one JSON request a line per method).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace veltra::bench {

inline std::string Setting(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

inline double NumberSetting(const char* name, double fallback) {
  const std::string text = Setting(name, "");
  return text.empty() ? fallback : std::atof(text.c_str());
}

// How often each benchmark runs (VELTRA_BENCH_REPETITIONS, default 3); the median counts.
inline int Repetitions() {
  const double repetitions = NumberSetting("VELTRA_BENCH_REPETITIONS", 3);
  return repetitions >= 1 ? static_cast<int>(repetitions) : 1;
}

inline std::filesystem::path ScaleFolder() {
  return Setting("VELTRA_SCALE_DIR", std::string(VELTRA_BENCH_WORK) + "/scale");
}

// The enciphered tables, as CS_Prepare takes them (with the trailing separator).
inline std::string ScaleDataFolder() { return (ScaleFolder() / "data").string() + "/"; }

// The first `limit` non-empty lines of `file`.
inline std::vector<std::string> ReadRequests(const std::filesystem::path& file, std::size_t limit) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; lines.size() < limit && std::getline(in, line);) {
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// The process's resident set (VmRSS) in bytes; 0 where /proc is not available.
inline uint64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

// Keeps the measured rate (items per second) and time per iteration of every run by name (the
// median when a run is repeated), while
// printing the usual console table (without colours: scripts/bench keeps it in a log).
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double itemsPerSecond = 0;
    double secondsPerIteration = 0;
  };

  CollectingReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the run (it is reported after the repetitions).
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Figures& figures = figures_[run.run_name.str()];
      if (auto rate = run.counters.find("items_per_second"); rate != run.counters.end()) {
        figures.itemsPerSecond = rate->second.value;
      }
      if (run.iterations > 0) {
        figures.secondsPerIteration =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Figures of the run whose name begins with `name` (Google Benchmark appends suffixes such as
  // "/min_time:0.500"); zeros when there was none.
  Figures Find(const std::string& name) const {
    for (const auto& [runName, figures] : figures_) {
      if (runName == name || runName.rfind(name + "/", 0) == 0) return figures;
    }
    return {};
  }

 private:
  std::map<std::string, Figures> figures_;
};

// Appends Markdown rows to the file named by VELTRA_BENCH_SUMMARY (and always to standard output).
class SummaryRows {
 public:
  SummaryRows() : path_(Setting("VELTRA_BENCH_SUMMARY", "")) {}

  void Add(const std::string& row) {
    std::printf("%s\n", row.c_str());
    if (path_.empty()) return;
    std::ofstream out(path_, std::ios::app);
    out << row << '\n';
  }

 private:
  std::string path_;
};

inline std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

inline std::string Verdict(double ratio, double limit, bool atMost = true) {
  if (ratio <= 0) return "not measured";
  return (atMost ? ratio <= limit : ratio >= limit) ? "met" : "missed";
}

}  // namespace veltra::bench

// The trace of the largest admitted care spell on the national-scale set: its size and events,
// against the stated bound, and how long veltra_explain takes for it against veltra_process on
// the same grouper. Grouping without a trace is measured by scale_group_bench (the figures there
// are those of the untraced path). Settings (environment): VELTRA_BENCH_MIN_TIME (seconds per
// run, default 0.5), VELTRA_BENCH_REPETITIONS (runs of each benchmark, default 3).
#include <string>
#include <vector>

#include "scale_bench_support.h"
#include "veltra/veltra.h"

namespace {

using veltra::bench::Fixed;

// The stated bound of the trace of an 87-episode spell.
constexpr double kTraceBoundMiB = 2.0;

struct Traced {
  std::string request;
  std::vector<char> reply = std::vector<char>(1 << 22);
  std::vector<char> trace = std::vector<char>(std::size_t{1} << 26);
  veltra_grouper* grouper = nullptr;
};

void Explain(benchmark::State& state, Traced* traced) {
  for (auto _ : state) {
    int64_t traceSize = 0;
    benchmark::DoNotOptimize(veltra_explain(
        traced->grouper, traced->request.data(), traced->request.size(), traced->reply.data(),
        traced->reply.size(), traced->trace.data(), traced->trace.size(), 0, &traceSize));
  }
  state.SetItemsProcessed(state.iterations());
}

void Process(benchmark::State& state, Traced* traced) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(veltra_process(traced->grouper, traced->request.data(),
                                            traced->request.size(), traced->reply.data(),
                                            traced->reply.size()));
  }
  state.SetItemsProcessed(state.iterations());
}

// The number of events the document says it holds.
std::string EventCount(const std::string& document) {
  const std::string key = "\"EventCount\":";
  const std::size_t at = document.rfind(key);
  if (at == std::string::npos) return "?";
  const std::size_t start = at + key.size();
  return document.substr(start, document.find_first_not_of("0123456789", start) - start);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Traced traced;
  const std::string data = veltra::bench::ScaleDataFolder();
  veltra_error error{};
  traced.grouper = veltra_open(data.c_str(), nullptr, 0, &error);
  if (traced.grouper == nullptr) {
    std::fprintf(stderr, "trace_bench: cannot open %s: %s (run scripts/bench)\n", data.c_str(),
                 error.message);
    return 1;
  }
  const std::vector<std::string> requests =
      veltra::bench::ReadRequests(veltra::bench::ScaleFolder() / "activity" / "apc87.jsonl", 1);
  if (requests.empty()) {
    std::fprintf(stderr, "trace_bench: no 87-episode request (run scripts/bench)\n");
    return 1;
  }
  traced.request = requests.front();
  int64_t traceSize = 0;
  veltra_explain(traced.grouper, traced.request.data(), traced.request.size(), traced.reply.data(),
                 traced.reply.size(), traced.trace.data(), traced.trace.size(), 0, &traceSize);
  if (traceSize <= 0 || static_cast<std::size_t>(traceSize) > traced.trace.size()) {
    std::fprintf(stderr, "trace_bench: the trace does not fit its buffer\n");
    return 1;
  }
  const std::string document(traced.trace.data(), static_cast<std::size_t>(traceSize) - 1);
  const bool truncated = document.find("\"Truncated\":true") != std::string::npos;

  const double minTime = veltra::bench::NumberSetting("VELTRA_BENCH_MIN_TIME", 0.5);
  benchmark::RegisterBenchmark("Explain/apc87", Explain, &traced)
      ->MinTime(minTime)
      ->Repetitions(veltra::bench::Repetitions());
  benchmark::RegisterBenchmark("Process/apc87", Process, &traced)
      ->MinTime(minTime)
      ->Repetitions(veltra::bench::Repetitions());
  veltra::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double mib = static_cast<double>(document.size()) / (1 << 20);
  const double explain = reporter.Find("Explain/apc87").itemsPerSecond;
  const double process = reporter.Find("Process/apc87").itemsPerSecond;
  veltra::bench::SummaryRows rows;
  rows.Add("| Trace of the 87-episode spell (veltra_explain) | " + Fixed(mib, 2) + " MiB, " +
           EventCount(document) + " events" + (truncated ? ", truncated" : "") + " | bound " +
           Fixed(kTraceBoundMiB, 0) + " MiB | " + Fixed(mib / kTraceBoundMiB, 2) +
           "x bound | under " + Fixed(kTraceBoundMiB, 0) + " MiB, not truncated | " +
           (mib < kTraceBoundMiB && !truncated ? "met" : "missed") + " |");
  rows.Add("| Explaining the 87-episode spell | " + Fixed(explain, 0) +
           " requests/s | veltra_process " + Fixed(process, 0) + " requests/s | " +
           Fixed(explain > 0 ? process / explain : 0, 2) + "x the grouping | none | measured |");
  veltra_close(traced.grouper);
  return 0;
}

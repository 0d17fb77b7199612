// Grouping throughput with 1, 2, 4 and 8 threads calling CS_Process at once on the prepared
// plug-in, as `veltra group --threads N` does. Each thread groups the demo requests of every
// method (data/demo/activity/*.jsonl) against the demo reference tables, enciphered on start with
// our `veltra refdata encrypt`. "speedup" is the rate of a run as a ratio to the 1-thread rate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "demo_set.h"
#include "veltra/plugin.h"

namespace {

bool PrepareDemoData() {
  const std::string folder = veltra::bench::EncipherDemoData("demo-data");
  return !folder.empty() && CS_Prepare(folder.c_str());
}

const std::vector<std::string>& Requests() {
  static const std::vector<std::string> requests = veltra::bench::LoadDemoRequests();
  return requests;
}

double oneThreadRate = 0;

void BM_GroupRequests(benchmark::State& state) {
  static const bool prepared = PrepareDemoData();
  if (!prepared || Requests().empty()) {
    state.SkipWithError("the demo reference data could not be prepared");
    return;
  }
  std::vector<char> reply(1 << 20);
  int64_t grouped = 0;
  for (auto _ : state) {
    for (const std::string& request : Requests()) {
      benchmark::DoNotOptimize(CS_Process(0, request.c_str(), reply.data(), reply.size()));
    }
    grouped += static_cast<int64_t>(Requests().size());
  }
  state.SetItemsProcessed(grouped);
}

// Wall-clock rates of all threads together; the reporter below adds the speed-up.
BENCHMARK(BM_GroupRequests)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

// Prints the usual table and, per run, its rate as a ratio to the 1-thread run.
class SpeedupReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> withSpeedup = runs;
    for (Run& run : withSpeedup) {
      auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      if (run.threads == 1) oneThreadRate = rate->second.value;
      if (oneThreadRate > 0) run.counters["speedup"] = rate->second.value / oneThreadRate;
    }
    ConsoleReporter::ReportRuns(withSpeedup);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SpeedupReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

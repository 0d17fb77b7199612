// The handle path against the exports: the demo requests of every method grouped through
// veltra_process on an open grouper and through CS_Process on the prepared default set, with 1
// and 8 threads calling at once, on the demo reference tables (enciphered on start with our
// `veltra refdata encrypt`). Both paths reply into a buffer of the same size. "vs_exports" is a
// handle run's rate as a ratio to the exports run with the same thread count.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "demo_set.h"
#include "veltra/veltra.h"

namespace {

const std::vector<std::string>& Requests() {
  static const std::vector<std::string> requests = veltra::bench::LoadDemoRequests();
  return requests;
}

const std::string& Folder() {
  static const std::string folder = veltra::bench::EncipherDemoData("handle-demo-data");
  return folder;
}

void BM_Exports(benchmark::State& state) {
  static const bool prepared = !Folder().empty() && CS_Prepare(Folder().c_str());
  if (!prepared || Requests().empty()) {
    state.SkipWithError("the demo reference data could not be prepared");
    return;
  }
  std::vector<char> reply(1 << 20);
  for (auto _ : state) {
    for (const std::string& request : Requests()) {
      benchmark::DoNotOptimize(CS_Process(0, request.c_str(), reply.data(), reply.size()));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Requests().size()));
}

void BM_Handles(benchmark::State& state) {
  static veltra_grouper* const grouper =
      Folder().empty() ? nullptr : veltra_open(Folder().c_str(), nullptr, 0, nullptr);
  if (grouper == nullptr || Requests().empty()) {
    state.SkipWithError("the demo reference data could not be opened");
    return;
  }
  std::vector<char> reply(1 << 20);
  for (auto _ : state) {
    for (const std::string& request : Requests()) {
      benchmark::DoNotOptimize(
          veltra_process(grouper, request.data(), request.size(), reply.data(), reply.size()));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Requests().size()));
}

// Wall-clock rates of all threads together, the two paths taking turns so that a change in the
// machine's speed shows in both.
BENCHMARK(BM_Exports)->Threads(1)->UseRealTime();
BENCHMARK(BM_Handles)->Threads(1)->UseRealTime();
BENCHMARK(BM_Exports)->Threads(8)->UseRealTime();
BENCHMARK(BM_Handles)->Threads(8)->UseRealTime();

// Prints the usual table and, for each handle run, its rate as a ratio to the exports run with
// the same thread count.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> withRatio = runs;
    for (Run& run : withRatio) {
      auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end() || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      if (name == "BM_Exports") exportRates_[run.threads] = rate->second.value;
      auto exports = exportRates_.find(run.threads);
      if (name == "BM_Handles" && exports != exportRates_.end() && exports->second > 0) {
        run.counters["vs_exports"] = rate->second.value / exports->second;
      }
    }
    ConsoleReporter::ReportRuns(withRatio);
  }

 private:
  std::map<int, double> exportRates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

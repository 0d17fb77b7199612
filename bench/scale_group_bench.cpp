// Grouping throughput per method on the national-scale set, against the cost of JSON alone.
// "Group/<method>" sends the method's requests through CS_Process; "Floor/<method>" does only what
// no grouper can avoid for the same requests: RapidJSON parses each request (as CS_Process does)
// and writes a reply of the same size and shape (the real reply, parsed once beforehand) through
// the same reply buffer. "apc87" is the largest admitted care spell a request may carry: 87
// episodes of 24 procedures and 20 diagnoses each. Settings (environment): VELTRA_BENCH_RECORDS
// (requests per method, default 10000), VELTRA_BENCH_MIN_TIME (seconds per run, default 0.5),
// VELTRA_BENCH_REPETITIONS (runs of each benchmark, default 3; the median counts).
#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/reply_buffer.h"
#include "scale_bench_support.h"
#include "veltra/plugin.h"

namespace {

using veltra::bench::Fixed;

constexpr const char* kMethods[] = {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd", "apc87"};
// At most this many times the floor: every method, and the 87-episode spell.
constexpr double kFloorRatioTarget = 2.0;
constexpr double kSpellFloorRatioTarget = 2.5;

struct MethodWork {
  std::string name;
  std::vector<std::string> requests;
  // The real replies, for the floor to write. They share one pool: a pool of its own would give
  // each reply a 64 KiB chunk, and the floor would stride through gigabytes.
  std::unique_ptr<rapidjson::Document::AllocatorType> replyPool =
      std::make_unique<rapidjson::Document::AllocatorType>();
  std::vector<rapidjson::Document> replies;
  std::size_t replyBytes = 0;
  std::size_t grouped = 0;  // requests whose reply says "Success": true
};

std::vector<char>& ReplySpace() {
  static thread_local std::vector<char> space(1 << 22);
  return space;
}

bool LoadMethod(MethodWork& work, std::size_t limit) {
  work.requests = veltra::bench::ReadRequests(
      veltra::bench::ScaleFolder() / "activity" / (work.name + ".jsonl"), limit);
  std::vector<char>& reply = ReplySpace();
  for (const std::string& request : work.requests) {
    const int32_t length = CS_Process(0, request.c_str(), reply.data(), reply.size());
    if (length <= 0 || static_cast<std::size_t>(length) > reply.size()) return false;
    work.replyBytes += static_cast<std::size_t>(length) - 1;
    rapidjson::Document& document = work.replies.emplace_back(work.replyPool.get());
    document.Parse(reply.data());
    if (document.HasParseError()) return false;
    if (document["Success"].IsTrue()) ++work.grouped;
  }
  return !work.requests.empty();
}

void Group(benchmark::State& state, const MethodWork* work) {
  std::vector<char>& reply = ReplySpace();
  for (auto _ : state) {
    for (const std::string& request : work->requests) {
      benchmark::DoNotOptimize(CS_Process(0, request.c_str(), reply.data(), reply.size()));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work->requests.size()));
}

void Floor(benchmark::State& state, const MethodWork* work) {
  std::vector<char>& reply = ReplySpace();
  for (auto _ : state) {
    for (std::size_t i = 0; i < work->requests.size(); ++i) {
      rapidjson::Document request;
      request.Parse<rapidjson::kParseIterativeFlag>(work->requests[i].c_str());
      benchmark::DoNotOptimize(request.HasMember("Group"));
      veltra::ReplyBuffer buffer(reply.data(), reply.size());
      rapidjson::Writer<veltra::ReplyBuffer> writer(buffer);
      work->replies[i].Accept(writer);
      buffer.Finish();
      benchmark::DoNotOptimize(buffer.length());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work->requests.size()));
}

void Summarise(const std::vector<MethodWork>& methods,
               const veltra::bench::CollectingReporter& reporter) {
  veltra::bench::SummaryRows rows;
  for (const MethodWork& work : methods) {
    const double grouping = reporter.Find("Group/" + work.name).itemsPerSecond;
    const double floor = reporter.Find("Floor/" + work.name).itemsPerSecond;
    if (grouping <= 0 && floor <= 0) continue;  // filtered out
    const double ratio = grouping > 0 ? floor / grouping : 0;
    const double share =
        100.0 * static_cast<double>(work.grouped) / static_cast<double>(work.requests.size());
    const std::size_t count = work.requests.size();
    const double target = work.name == "apc87" ? kSpellFloorRatioTarget : kFloorRatioTarget;
    rows.Add("| Grouping " + work.name + " (" + std::to_string(count) +
             (count == 1 ? " request, " : " requests, ") + Fixed(share, 0) + "% grouped, " +
             Fixed(static_cast<double>(work.replyBytes) / work.requests.size(), 0) +
             " reply bytes each) | " + Fixed(grouping, 0) + " requests/s | floor " +
             Fixed(floor, 0) + " requests/s | " + Fixed(ratio, 2) + "x floor | at most " +
             Fixed(target, 1) + "x | " + veltra::bench::Verdict(ratio, target) + " |");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string data = veltra::bench::ScaleDataFolder();
  if (!CS_Prepare(data.c_str())) {
    std::fprintf(stderr, "scale_group_bench: cannot prepare %s: %s (run scripts/bench)\n",
                 data.c_str(), CS_LastError());
    return 1;
  }
  const auto limit =
      static_cast<std::size_t>(veltra::bench::NumberSetting("VELTRA_BENCH_RECORDS", 10000));
  const double minTime = veltra::bench::NumberSetting("VELTRA_BENCH_MIN_TIME", 0.5);
  std::vector<MethodWork> methods;
  methods.reserve(std::size(kMethods));
  for (const char* name : kMethods) {
    MethodWork& work = methods.emplace_back();
    work.name = name;
    if (!LoadMethod(work, limit)) {
      std::fprintf(stderr, "scale_group_bench: no usable requests for %s\n", name);
      return 1;
    }
  }
  for (const MethodWork& work : methods) {
    benchmark::RegisterBenchmark(("Group/" + work.name).c_str(), Group, &work)
        ->MinTime(minTime)
        ->Repetitions(veltra::bench::Repetitions());
    benchmark::RegisterBenchmark(("Floor/" + work.name).c_str(), Floor, &work)
        ->MinTime(minTime)
        ->Repetitions(veltra::bench::Repetitions());
  }
  veltra::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Summarise(methods, reporter);
  return 0;
}

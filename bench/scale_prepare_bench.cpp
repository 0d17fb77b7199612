// Preparation on the national-scale set, against the cost of reading the files alone.
// "Prepare" runs CS_Prepare (all seven tables loaded and every method initialised); "PrepareFloor"
// only reads and deciphers the same seven files row by row through our reader, with the dialect
// each table uses, building no table, on one thread. Where the process may run on more than one
// processor, Prepare deciphers the files on one more thread while it builds the tables, so it can
// come in under that floor; on one processor it reads as the floor does. Before either runs, the
// first CS_Prepare of the process is measured for memory: the growth of the resident set (VmRSS)
// against the plaintext size of the seven tables. Settings (environment): VELTRA_BENCH_MIN_TIME
// (seconds per run, default 0.5), VELTRA_BENCH_REPETITIONS (runs of each benchmark, default 3;
// the median counts).
#include <string>
#include <system_error>

#include "refdata/encrypted_csv_reader.h"
#include "refdata/reference_data_key.h"
#include "scale_bench_support.h"
#include "veltra/plugin.h"

namespace {

namespace fs = std::filesystem;
using veltra::bench::Fixed;

constexpr double kPrepareRatioTarget = 1.3;
// The growth measured before Prepare was made faster (2.92x to 2.94x over runs): faster must not
// mean larger.
constexpr double kMemoryRatioTarget = 2.94;

struct TableFile {
  const char* name;
  veltra::CsvDialect dialect;
};

constexpr TableFile kTables[] = {{"ValidationLists.csv", veltra::kPlainDialect},
                                 {"Lists.csv", veltra::kPlainDialect},
                                 {"RuleDefs.csv", veltra::kPlainDialect},
                                 {"TriggerAndRulesToHrg.csv", veltra::kHeaderDialect},
                                 {"Combination.csv", veltra::kHeaderDialect},
                                 {"Code.csv", veltra::kPlainDialect},
                                 {"Trimpoint.csv", veltra::kPlainDialect}};

uint64_t PlaintextBytes() {
  uint64_t total = 0;
  for (const TableFile& table : kTables) {
    std::error_code error;
    const auto size = fs::file_size(veltra::bench::ScaleFolder() / "reference" / table.name, error);
    if (!error) total += size;
  }
  return total;
}

void Prepare(benchmark::State& state) {
  const std::string data = veltra::bench::ScaleDataFolder();
  for (auto _ : state) {
    if (!CS_Prepare(data.c_str())) {
      state.SkipWithError("CS_Prepare failed");
      return;
    }
  }
}

void PrepareFloor(benchmark::State& state) {
  const std::string data = veltra::bench::ScaleDataFolder();
  veltra::SecretBytes key;
  std::string keyError;
  veltra::ReferenceDataKeyFromEnvironment(key, keyError);
  for (auto _ : state) {
    std::size_t fieldBytes = 0;
    for (const TableFile& table : kTables) {
      veltra::EncryptedCsvReader reader;
      if (!reader.Open(data + table.name + ".enc", key.view(), table.dialect)) {
        state.SkipWithError("a reference file cannot be opened");
        return;
      }
      while (reader.ReadRow() > 0) {
        for (const std::string& field : reader.fields()) fieldBytes += field.size();
      }
    }
    benchmark::DoNotOptimize(fieldBytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string data = veltra::bench::ScaleDataFolder();
  const uint64_t before = veltra::bench::ResidentBytes();
  if (!CS_Prepare(data.c_str())) {
    std::fprintf(stderr, "scale_prepare_bench: cannot prepare %s: %s (run scripts/bench)\n",
                 data.c_str(), CS_LastError());
    return 1;
  }
  const uint64_t after = veltra::bench::ResidentBytes();
  const uint64_t plaintext = PlaintextBytes();

  const double minTime = veltra::bench::NumberSetting("VELTRA_BENCH_MIN_TIME", 0.5);
  benchmark::RegisterBenchmark("Prepare", Prepare)
      ->MinTime(minTime)
      ->Repetitions(veltra::bench::Repetitions())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PrepareFloor", PrepareFloor)
      ->MinTime(minTime)
      ->Repetitions(veltra::bench::Repetitions())
      ->Unit(benchmark::kMillisecond);
  veltra::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  veltra::bench::SummaryRows rows;
  const double prepare = reporter.Find("Prepare").secondsPerIteration;
  const double floor = reporter.Find("PrepareFloor").secondsPerIteration;
  const double timeRatio = floor > 0 ? prepare / floor : 0;
  rows.Add("| Prepare (seven tables, " + Fixed(plaintext / 1e6, 1) + " MB of plaintext) | " +
           Fixed(prepare * 1e3, 0) + " ms | floor " + Fixed(floor * 1e3, 0) + " ms (read and " +
           "decipher only) | " + Fixed(timeRatio, 2) + "x floor | at most " +
           Fixed(kPrepareRatioTarget, 1) + "x | " +
           veltra::bench::Verdict(timeRatio, kPrepareRatioTarget) + " |");
  const double grown = after > before ? static_cast<double>(after - before) : 0;
  const double memoryRatio = plaintext > 0 ? grown / static_cast<double>(plaintext) : 0;
  rows.Add("| Memory after Prepare (VmRSS growth) | " + Fixed(grown / 1e6, 1) + " MB | plaintext " +
           Fixed(plaintext / 1e6, 1) + " MB | " + Fixed(memoryRatio, 2) + "x plaintext | at most " +
           Fixed(kMemoryRatioTarget, 2) + "x (unchanged or smaller) | " +
           veltra::bench::Verdict(memoryRatio, kMemoryRatioTarget) + " |");
  return 0;
}

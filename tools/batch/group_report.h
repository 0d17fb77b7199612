// The casemix report of `veltra group --report`: gathered while the run writes its output (an
// observer of the batch run, fed chunk by chunk in input order, never a second pass), then
// written as one self-contained HTML page: spells and episodes by HRG chapter (first letter) and
// by HRG (the 30 largest charted, all in a sortable table), the count and share of "UZ01Z", each
// error (field and message) with the input rows of its first examples, length of stay, excess bed
// days, unbundled HRGs, rows rejected and the warnings of the run. The record whose HRG, length
// and unbundled HRGs count is the spell where the method reports spells, else each episode.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "batch/report_page.h"
#include "batch/run.h"
#include "batch/spell_observer.h"
#include "batch/summary.h"

namespace veltra::tool {

// Where an error was first seen: the input row as a CSV line, with its file and line.
struct ErrorExample {
  std::string file;
  uint64_t line = 0;
  std::string row;
};

// Length of stay in days, in bands: 0, 1, 2, 3, 4-7, 8-14, 15-30, 31 and more.
inline constexpr std::size_t kStayBands = 8;

struct CasemixTallies {
  std::array<uint64_t, kStayBands> stays{};
  uint64_t staysCounted = 0;  // records with a length of stay
  uint64_t stayDays = 0;
  uint64_t excessRecords = 0;  // records with excess bed days
  uint64_t excessDays = 0;
  std::map<std::string, std::pair<uint64_t, uint64_t>, std::less<>> unbundled;  // (records, count)
  std::map<std::string, std::vector<ErrorExample>> examples;      // "Field: Message"

  void Merge(CasemixTallies&& other);
};

class GroupReport : public SpellObserver {
 public:
  static constexpr std::size_t kExamples = 3;
  static constexpr std::size_t kWarningsKept = 200;

  // `inputs` as the run's options name them.
  explicit GroupReport(const std::vector<std::string>& inputs);

  bool Start(const BatchLayout& layout, const MethodSchema& schema, int threads,
             BatchListener& listener, std::string& failure) override;
  void Spell(int worker, const SpellRows& spell, const std::string& request,
             const rapidjson::Value& reply, ChunkResult& result) override;
  void Take(ChunkResult& result) override;
  void Warning(const BatchWarning& warning) override;

  // Writes the page of the run that ended with `outcome` (one that succeeded); false with
  // `error`. The run's tallies (rows, HRGs, errors) are the outcome's.
  bool Write(const std::string& path, const BatchOutcome& outcome, const std::string& errorsFile,
             std::string& error) const;
  ReportPage Page(const BatchOutcome& outcome, const std::string& errorsFile) const;

  const CasemixTallies& tallies() const { return tallies_; }

 private:
  // What each worker has given: examples of each error, so far (its chunks come in input order).
  struct WorkerExamples {
    std::string key;
    std::map<std::string, std::size_t, std::less<>> given;
  };

  std::vector<std::string> fileNames_;
  std::vector<WorkerExamples> workers_;
  std::string method_;
  bool spellLevel_ = false;
  CasemixTallies tallies_;
  std::vector<BatchWarning> warnings_;
  uint64_t warningCount_ = 0;
};

}  // namespace veltra::tool

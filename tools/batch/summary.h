// The tallies of a batch run: spells and episodes grouped, rows rejected (not grouped), how
// many episodes (and spells, where the method reports them) got the error HRG, and how often each
// HRG and each error occurred. Each worker keeps its own and they are merged in input order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veltra::tool {

// `part` as a percentage of `whole`; 0 when `whole` is 0.
double Percent(uint64_t part, uint64_t whole);

struct BatchSummary {
  uint64_t spellsGrouped = 0;
  uint64_t episodesGrouped = 0;
  uint64_t rowsRejected = 0;
  uint64_t episodesWithHrg = 0;
  uint64_t episodesErrorHrg = 0;
  uint64_t spellsWithHrg = 0;
  uint64_t spellsErrorHrg = 0;
  std::unordered_map<std::string, uint64_t> hrgs;       // episode HRGs
  std::unordered_map<std::string, uint64_t> spellHrgs;  // spell HRGs, where the method has them
  std::unordered_map<std::string, uint64_t> errors;     // "Field: Message"

  void CountEpisodeHrg(std::string_view hrg);
  void CountSpellHrg(std::string_view hrg);
  void CountError(std::string_view field, std::string_view message);
  void Merge(const BatchSummary& other);

  // The end-of-run report.
  void Print(std::FILE* out, double seconds) const;
};

}  // namespace veltra::tool

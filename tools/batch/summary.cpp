#include "batch/summary.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace veltra::tool {
namespace {

constexpr std::string_view kErrorHrg = "UZ01Z";

bool IsErrorHrg(std::string_view hrg) {
  return hrg.size() >= kErrorHrg.size() && hrg.substr(hrg.size() - kErrorHrg.size()) == kErrorHrg;
}

// The ten most frequent entries, most frequent first, ties in name order.
void PrintTop(std::FILE* out, const char* title,
              const std::unordered_map<std::string, uint64_t>& counts, uint64_t whole) {
  if (counts.empty()) return;
  std::vector<std::pair<std::string, uint64_t>> top(counts.begin(), counts.end());
  auto order = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  const std::size_t shown = std::min<std::size_t>(top.size(), 10);
  std::partial_sort(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(shown), top.end(),
                    order);
  std::fprintf(out, "%s:\n", title);
  for (std::size_t i = 0; i < shown; ++i) {
    std::fprintf(out, "  %10llu  %5.1f%%  %s\n", static_cast<unsigned long long>(top[i].second),
                 Percent(top[i].second, whole), top[i].first.c_str());
  }
}

}  // namespace

void BatchSummary::CountEpisodeHrg(std::string_view hrg) {
  ++episodesWithHrg;
  if (IsErrorHrg(hrg)) ++episodesErrorHrg;
  ++hrgs[std::string(hrg)];
}

void BatchSummary::CountSpellHrg(std::string_view hrg) {
  ++spellsWithHrg;
  if (IsErrorHrg(hrg)) ++spellsErrorHrg;
  ++spellHrgs[std::string(hrg)];
}

double Percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void BatchSummary::CountError(std::string_view field, std::string_view message) {
  std::string key(field);
  key.append(": ").append(message);
  ++errors[key];
}

void BatchSummary::Merge(const BatchSummary& other) {
  spellsGrouped += other.spellsGrouped;
  episodesGrouped += other.episodesGrouped;
  rowsRejected += other.rowsRejected;
  episodesWithHrg += other.episodesWithHrg;
  episodesErrorHrg += other.episodesErrorHrg;
  spellsWithHrg += other.spellsWithHrg;
  spellsErrorHrg += other.spellsErrorHrg;
  for (const auto& [hrg, count] : other.hrgs) hrgs[hrg] += count;
  for (const auto& [hrg, count] : other.spellHrgs) spellHrgs[hrg] += count;
  for (const auto& [error, count] : other.errors) errors[error] += count;
}

void BatchSummary::Print(std::FILE* out, double seconds) const {
  auto count = [](uint64_t n) { return static_cast<unsigned long long>(n); };
  std::fprintf(out, "grouped %llu spells with %llu episodes in %.1f s (%.0f episodes/s)\n",
               count(spellsGrouped), count(episodesGrouped), seconds,
               seconds > 0 ? static_cast<double>(episodesGrouped) / seconds : 0.0);
  std::fprintf(out, "episodes with an HRG ending in UZ01Z: %llu of %llu (%.1f%%)\n",
               count(episodesErrorHrg), count(episodesWithHrg),
               Percent(episodesErrorHrg, episodesWithHrg));
  if (spellsWithHrg > 0) {
    std::fprintf(out, "spells with an HRG ending in UZ01Z: %llu of %llu (%.1f%%)\n",
                 count(spellsErrorHrg), count(spellsWithHrg),
                 Percent(spellsErrorHrg, spellsWithHrg));
  }
  PrintTop(out, "most frequent HRGs (episodes)", hrgs, episodesWithHrg);
  PrintTop(out, "most frequent HRGs (spells)", spellHrgs, spellsWithHrg);
  uint64_t errorTotal = 0;
  for (const auto& entry : errors) errorTotal += entry.second;
  PrintTop(out, "most frequent errors", errors, errorTotal);
}

}  // namespace veltra::tool

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/summary.h"

namespace veltra::tool {
namespace {

std::string Printed(const BatchSummary& summary) {
  std::FILE* file = std::tmpfile();
  summary.Print(file, 2.0);
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) text.append(chunk, n);
  std::fclose(file);
  return text;
}

TEST(GroupSummaryTest, MergedTalliesGiveSharesAndTheTenMostFrequent) {
  BatchSummary first, second;
  first.spellsGrouped = 3;
  first.episodesGrouped = 4;
  second.spellsGrouped = 9;
  second.episodesGrouped = 11;
  second.rowsRejected = 2;
  for (const char* hrg : {"AB01Z", "XXUZ01Z", "AB01Z", "CD02A"}) first.CountEpisodeHrg(hrg);
  for (int i = 10; i <= 20; ++i) {
    std::string hrg = "H";
    hrg += std::to_string(i);
    second.CountEpisodeHrg(hrg);
  }
  first.CountSpellHrg("UZ01Z");
  second.CountSpellHrg("AB01Z");
  first.CountError("Age", "is blank");
  second.CountError("Age", "is blank");
  second.CountError("SEX", "is invalid");
  first.Merge(second);
  EXPECT_EQ(first.rowsRejected, 2u);
  const std::string text = Printed(first);
  for (const char* line :
       {"grouped 12 spells with 15 episodes in 2.0 s (8 episodes/s)\n",
        "episodes with an HRG ending in UZ01Z: 1 of 15 (6.7%)\n",
        "spells with an HRG ending in UZ01Z: 1 of 2 (50.0%)\n",
        "most frequent HRGs (episodes):\n           2   13.3%  AB01Z\n           1    6.7%  CD02A\n"
        "           1    6.7%  H10\n",
        "most frequent errors:\n           2   66.7%  Age: is blank\n"
        "           1   33.3%  SEX: is invalid\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  }
  EXPECT_NE(text.find("H17\n"), std::string::npos);
  EXPECT_EQ(text.find("H18\n"), std::string::npos) << "only the ten most frequent";
}

}  // namespace
}  // namespace veltra::tool

#include "batch/compare_report.h"

#include <algorithm>
#include <map>
#include <set>

namespace veltra::tool {
namespace {

constexpr std::size_t kMovesCharted = 20;
constexpr std::size_t kHeatMapHrgs = 25;

void AddTransitions(ReportPage& page, const CompareTotals& totals) {
  const auto largest = totals.Largest();
  page.Heading("Transitions");
  std::vector<std::vector<std::string>> rows;
  for (const auto& [hrgs, count] : largest) {
    rows.push_back({hrgs.first, hrgs.second, CountText(count), ShareText(count, totals.records)});
  }
  page.Table({"Old HRG", "New HRG", "Count", "Share"}, rows, true,
             "Every transition (click a heading to sort)");
  ChartData top{"Largest moves (old HRG → new HRG)", {}, {{"records", {}}}, true};
  for (std::size_t i = 0; i < largest.size() && i < kMovesCharted; ++i) {
    top.labels.push_back(largest[i].first.first + " → " + largest[i].first.second);
    top.series[0].values.push_back(static_cast<double>(largest[i].second));
  }
  page.Chart(top);

  // The heat map's HRGs: those with the most records moved in or out.
  std::map<std::string, uint64_t> involved;
  for (const auto& [hrgs, count] : totals.transitions) {
    involved[hrgs.first] += count;
    involved[hrgs.second] += count;
  }
  std::vector<std::pair<std::string, uint64_t>> ranked(involved.begin(), involved.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > kHeatMapHrgs) ranked.resize(kHeatMapHrgs);
  std::set<std::string> chosen;
  for (const auto& entry : ranked) chosen.insert(entry.first);
  std::vector<std::string> from, to;
  for (const auto& [hrgs, count] : totals.transitions) {
    if (!chosen.count(hrgs.first) || !chosen.count(hrgs.second)) continue;
    if (std::find(from.begin(), from.end(), hrgs.first) == from.end()) from.push_back(hrgs.first);
    if (std::find(to.begin(), to.end(), hrgs.second) == to.end()) to.push_back(hrgs.second);
  }
  std::sort(to.begin(), to.end());
  std::vector<std::vector<uint64_t>> counts(from.size(), std::vector<uint64_t>(to.size()));
  for (std::size_t r = 0; r < from.size(); ++r) {
    for (std::size_t c = 0; c < to.size(); ++c) {
      auto found = totals.transitions.find({from[r], to[c]});
      if (found != totals.transitions.end()) counts[r][c] = found->second;
    }
  }
  page.HeatMap("Heat map of the transitions (records, old HRG by row, new HRG by column)", from,
               to, counts);
}

void AddChapters(ReportPage& page, const CompareTotals& totals) {
  page.Heading("By HRG chapter");
  ChartData chart{"Records by chapter", {}, {{"old", {}}, {"new", {}}, {"moved out", {}},
                                               {"moved in", {}}}};
  std::vector<std::vector<std::string>> rows;
  for (const auto& [chapter, moves] : totals.chapters) {
    chart.labels.push_back(chapter);
    chart.series[0].values.push_back(static_cast<double>(moves.oldCount));
    chart.series[1].values.push_back(static_cast<double>(moves.newCount));
    chart.series[2].values.push_back(static_cast<double>(moves.movedOut));
    chart.series[3].values.push_back(static_cast<double>(moves.movedIn));
    rows.push_back({chapter, CountText(moves.oldCount), CountText(moves.newCount),
                    CountText(moves.movedOut), CountText(moves.movedIn)});
  }
  page.Chart(chart);
  page.Table({"Chapter", "Old", "New", "Moved out", "Moved in"}, rows, true);
}

}  // namespace

ReportPage CompareReport(const CompareReportData& data) {
  const CompareTotals& totals = *data.totals;
  const char* unit = totals.spellLevel ? "spells" : "episodes";
  ReportPage page("What the new reference data moves (" + data.method + ")");
  page.Paragraph("Old set: " + data.oldFolder + "; new set: " + data.newFolder + ".");
  page.Heading("Totals");
  page.Table({"", "Count", "Share"},
             {{"Rows read", CountText(data.rowsRead), ""},
              {"Rows rejected (grouped by neither set)", CountText(data.rowsRejected),
               ShareText(data.rowsRejected, data.rowsRead)},
              {"Spells compared", CountText(totals.spells), ""},
              {"Spells with any output item changed", CountText(totals.spellsChanged),
               ShareText(totals.spellsChanged, totals.spells)},
              {std::string("HRGs moved (") + unit + ")", CountText(totals.moved),
               ShareText(totals.moved, totals.records)},
              {"Rows of changes (episodes and spells)", CountText(totals.rowsChanged), ""}});
  if (totals.moved == 0) {
    page.Paragraph(std::string("No HRG moves: the two sets give all ") + unit + " the same HRG.");
  } else {
    AddTransitions(page, totals);
  }
  if (data.why != nullptr && !data.why->empty()) {
    page.Heading("Why the largest moves happen");
    std::vector<std::vector<std::string>> rows;
    for (const MoveWhy& move : *data.why) {
      rows.push_back({move.from + " → " + move.to, CountText(move.count),
                      move.example.spellId + "\n" + move.example.file + " line " +
                          std::to_string(move.example.line),
                      move.event == 0 ? "" : std::to_string(move.event),
                      move.event == 0 ? "the traces do not part" : move.oldEvent,
                      move.newEvent});
    }
    page.Table({"Transition", "Records", "Example spell", "Event", "Old trace there",
                "New trace there"},
               rows);
  }
  AddChapters(page, totals);
  page.Heading("Output items that differ");
  std::vector<std::vector<std::string>> items;
  for (const auto& [item, count] : totals.itemsChanged) items.push_back({item, CountText(count)});
  if (items.empty()) {
    page.Paragraph("No output item differs.");
  } else {
    page.Table({"Item", "Rows where it differs"}, items, true);
  }
  if (data.warnings != nullptr) AddWarnings(page, data.warnings->list(), data.warnings->total());
  return page;
}

bool WriteCompareReport(const std::string& path, const CompareReportData& data,
                        std::string& error) {
  return CompareReport(data).Write(path, error);
}

}  // namespace veltra::tool

#include "batch/group_report.h"

#include <algorithm>
#include <memory>

#include "batch/csv_writer.h"
#include "batch/report_page.h"
#include "batch/schema.h"
#include "batch/reply_json.h"
#include "batch/spell_grouper.h"

namespace veltra::tool {
namespace {

constexpr std::size_t kHrgsCharted = 30;
constexpr std::size_t kErrorsCharted = 10;
constexpr const char* kStayBandNames[kStayBands] = {"0", "1", "2", "3", "4-7", "8-14", "15-30",
                                                    "31+"};

// A whole number of days, or -1 when the text is not one.
int64_t DaysOf(const rapidjson::Value* value) {
  if (value == nullptr) return -1;
  const std::string_view text = TextOf(*value);
  if (text.empty() || text.size() > 9) return -1;
  int64_t days = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    days = days * 10 + (c - '0');
  }
  return days;
}

std::size_t StayBand(int64_t days) {
  if (days <= 3) return static_cast<std::size_t>(days);
  if (days <= 7) return 4;
  if (days <= 14) return 5;
  if (days <= 30) return 6;
  return 7;
}

// One unbundled HRG as the reply gives it: "OH12Z" once, or "OH12Z*4" four times.
void CountUnbundled(std::string_view text, CasemixTallies& tallies) {
  if (text.empty()) return;
  uint64_t times = 1;
  const std::size_t star = text.find('*');
  if (star != std::string_view::npos) {
    times = 0;
    for (char c : text.substr(star + 1)) times = c >= '0' && c <= '9' ? times * 10 + (c - '0') : times;
    text = text.substr(0, star);
  }
  auto found = tallies.unbundled.find(text);
  if (found == tallies.unbundled.end()) found = tallies.unbundled.emplace(text, std::pair{0, 0}).first;
  ++found->second.first;
  found->second.second += times;
}

void CountRecord(const rapidjson::Value& record, CasemixTallies& tallies) {
  if (const int64_t days = DaysOf(Member(record, "EpiDur")); days >= 0) {
    ++tallies.stays[StayBand(days)];
    ++tallies.staysCounted;
    tallies.stayDays += static_cast<uint64_t>(days);
  }
  const rapidjson::Value* excess = Member(record, "SpellExcessBeddays");
  if (excess == nullptr) excess = Member(record, "ExcessBeddays");
  if (const int64_t days = DaysOf(excess); days > 0) {
    ++tallies.excessRecords;
    tallies.excessDays += static_cast<uint64_t>(days);
  }
  const rapidjson::Value* unbundled = Member(record, "UnbundledHRG");
  if (unbundled == nullptr) return;
  if (unbundled->IsArray()) {
    for (const rapidjson::Value& hrg : unbundled->GetArray()) CountUnbundled(TextOf(hrg), tallies);
  } else {
    CountUnbundled(TextOf(*unbundled), tallies);
  }
}

struct TallyChunk : ObservedChunk {
  CasemixTallies tallies;
};

std::string ChapterOf(const std::string& hrg) { return hrg.empty() ? "-" : hrg.substr(0, 1); }

std::vector<std::pair<std::string, uint64_t>> Ranked(
    const std::unordered_map<std::string, uint64_t>& counts) {
  std::vector<std::pair<std::string, uint64_t>> ranked(counts.begin(), counts.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return ranked;
}

}  // namespace

void CasemixTallies::Merge(CasemixTallies&& other) {
  for (std::size_t i = 0; i < kStayBands; ++i) stays[i] += other.stays[i];
  staysCounted += other.staysCounted;
  stayDays += other.stayDays;
  excessRecords += other.excessRecords;
  excessDays += other.excessDays;
  for (const auto& [hrg, counts] : other.unbundled) {
    unbundled[hrg].first += counts.first;
    unbundled[hrg].second += counts.second;
  }
  for (auto& [error, found] : other.examples) {
    std::vector<ErrorExample>& kept = examples[error];
    for (ErrorExample& example : found) {
      if (kept.size() >= GroupReport::kExamples) break;
      kept.push_back(std::move(example));
    }
  }
}

GroupReport::GroupReport(const std::vector<std::string>& inputs) {
  for (const std::string& name : inputs) fileNames_.push_back(name == "-" ? "standard input" : name);
  if (fileNames_.empty()) fileNames_.push_back("standard input");
}

bool GroupReport::Start(const BatchLayout& layout, const MethodSchema& schema, int threads,
                        BatchListener& listener, std::string& failure) {
  (void)layout, (void)listener, (void)failure;
  workers_.assign(static_cast<std::size_t>(threads), WorkerExamples{});
  method_ = schema.name;
  spellLevel_ = !schema.hideSpellOutput;
  return true;
}

void GroupReport::Spell(int worker, const SpellRows& spell, const std::string& request,
                        const rapidjson::Value& reply, ChunkResult& result) {
  (void)request;
  if (result.observed == nullptr) result.observed = std::make_unique<TallyChunk>();
  CasemixTallies& tallies = static_cast<TallyChunk&>(*result.observed).tallies;
  WorkerExamples& own = workers_[static_cast<std::size_t>(worker)];
  auto noteErrors = [&](const rapidjson::Value& record, const EpisodeRow& row) {
    const rapidjson::Value* errors = Member(record, "Errors");
    if (errors == nullptr || !errors->IsArray()) return;
    for (const rapidjson::Value& error : errors->GetArray()) {
      const rapidjson::Value* field = Member(error, "Field");
      const rapidjson::Value* message = Member(error, "Message");
      std::string& key = own.key;
      key.assign(field ? TextOf(*field) : "").append(": ").append(message ? TextOf(*message) : "");
      // A worker takes its chunks in input order: past its own first examples of an error, none
      // of its later ones can be among the first of the whole input.
      auto given = own.given.find(key);
      if (given == own.given.end()) given = own.given.emplace(key, 0).first;
      if (given->second >= kExamples) continue;
      ++given->second;
      std::vector<ErrorExample>& kept = tallies.examples[key];
      std::string text;
      CsvRowWriter out(text);
      for (const std::string& cell : row.cells) out.Cell(cell);
      out.EndRow();
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      kept.push_back({fileNames_[std::min<std::size_t>(row.file, fileNames_.size() - 1)],
                      row.line, std::move(text)});
    }
  };
  noteErrors(reply, spell.rows.front());
  if (spellLevel_) CountRecord(reply, tallies);
  const rapidjson::Value& episodes = *Member(reply, "Episodes");
  for (std::size_t i = 0; i < spell.rows.size() && i < episodes.Size(); ++i) {
    const rapidjson::Value& episode = episodes[static_cast<rapidjson::SizeType>(i)];
    noteErrors(episode, spell.rows[i]);
    if (!spellLevel_) CountRecord(episode, tallies);
  }
}

void GroupReport::Take(ChunkResult& result) {
  if (auto* chunk = static_cast<TallyChunk*>(result.observed.get())) {
    tallies_.Merge(std::move(chunk->tallies));
  }
}

void GroupReport::Warning(const BatchWarning& warning) {
  ++warningCount_;
  if (warnings_.size() < kWarningsKept) warnings_.push_back(warning);
}

ReportPage GroupReport::Page(const BatchOutcome& outcome, const std::string& errorsFile) const {
  const BatchSummary& s = outcome.summary;
  const uint64_t records = spellLevel_ ? s.spellsGrouped : s.episodesGrouped;
  const char* unit = spellLevel_ ? "spells" : "episodes";
  const char* unitHeading = spellLevel_ ? "Spells" : "Episodes";
  ReportPage page("Casemix of the " + method_ + " run");
  std::string inputs;
  for (const std::string& name : fileNames_) inputs += (inputs.empty() ? "" : ", ") + name;
  page.Paragraph("Input: " + inputs + ".");

  page.Heading("Totals");
  const uint64_t rowsRead = outcome.rowsRead;
  page.Table({"", "Count", "Share"},
             {{"Rows read", CountText(rowsRead), ""},
              {"Rows rejected (not grouped)", CountText(s.rowsRejected),
               ShareText(s.rowsRejected, rowsRead)},
              {"Spells grouped", CountText(s.spellsGrouped), ""},
              {"Episodes grouped", CountText(s.episodesGrouped), ""},
              {"Episodes with UZ01Z", CountText(s.episodesErrorHrg),
               ShareText(s.episodesErrorHrg, s.episodesWithHrg)},
              {"Spells with UZ01Z", CountText(s.spellsErrorHrg),
               ShareText(s.spellsErrorHrg, s.spellsWithHrg)}});
  if (s.rowsRejected > 0) {
    page.Paragraph(errorsFile.empty()
                       ? "Rejected rows are not in the output; --errors FILE lists each with its "
                         "line."
                       : "Rejected rows are not in the output; " + errorsFile +
                             " lists each with its line (level \"row\").");
  }

  page.Heading("By HRG chapter");
  std::map<std::string, std::pair<uint64_t, uint64_t>> chapters;  // spells, episodes
  for (const auto& [hrg, count] : s.spellHrgs) chapters[ChapterOf(hrg)].first += count;
  for (const auto& [hrg, count] : s.hrgs) chapters[ChapterOf(hrg)].second += count;
  ChartData chapterChart{"Spells and episodes by HRG chapter", {}, {{"spells", {}}, {"episodes", {}}}};
  std::vector<std::vector<std::string>> chapterRows;
  for (const auto& [chapter, counts] : chapters) {
    chapterChart.labels.push_back(chapter);
    chapterChart.series[0].values.push_back(static_cast<double>(counts.first));
    chapterChart.series[1].values.push_back(static_cast<double>(counts.second));
    chapterRows.push_back({chapter, CountText(counts.first),
                           ShareText(counts.first, s.spellsWithHrg), CountText(counts.second),
                           ShareText(counts.second, s.episodesWithHrg)});
  }
  if (!spellLevel_) chapterChart.series.erase(chapterChart.series.begin());
  page.Chart(chapterChart);
  page.Table({"Chapter", "Spells", "Share", "Episodes", "Episode share"}, chapterRows, true);

  page.Heading("HRGs");
  const auto ranked = Ranked(spellLevel_ ? s.spellHrgs : s.hrgs);
  ChartData hrgChart{std::string("The ") + std::to_string(std::min(ranked.size(), kHrgsCharted)) +
                         " largest HRGs (" + unit + ")",
                     {}, {{unit, {}}}, true};
  for (std::size_t i = 0; i < ranked.size() && i < kHrgsCharted; ++i) {
    hrgChart.labels.push_back(ranked[i].first);
    hrgChart.series[0].values.push_back(static_cast<double>(ranked[i].second));
  }
  page.Chart(hrgChart);
  std::vector<std::vector<std::string>> hrgRows;
  for (const auto& [hrg, count] : ranked) {
    auto episodes = s.hrgs.find(hrg);
    const uint64_t episodeCount = episodes == s.hrgs.end() ? 0 : episodes->second;
    hrgRows.push_back({hrg, CountText(count), ShareText(count, records), CountText(episodeCount)});
  }
  if (spellLevel_) {
    for (const auto& [hrg, count] : Ranked(s.hrgs)) {
      if (s.spellHrgs.count(hrg) == 0) hrgRows.push_back({hrg, "0", ShareText(0, records), CountText(count)});
    }
  }
  page.Table({"HRG", unitHeading, "Share", "Episodes"}, hrgRows, true,
             "Every HRG (click a heading to sort)");

  page.Heading("Errors");
  const auto errors = Ranked(s.errors);
  if (errors.empty()) {
    page.Paragraph("No error.");
  } else {
    uint64_t errorTotal = 0;
    for (const auto& entry : errors) errorTotal += entry.second;
    ChartData errorChart{"The most frequent errors", {}, {{"errors", {}}}, true};
    std::vector<std::vector<std::string>> errorRows;
    for (const auto& [key, count] : errors) {
      if (errorChart.labels.size() < kErrorsCharted) {
        errorChart.labels.push_back(key.size() > 60 ? key.substr(0, 57) + "..." : key);
        errorChart.series[0].values.push_back(static_cast<double>(count));
      }
      const std::size_t colon = key.find(": ");
      std::string shown;
      auto found = tallies_.examples.find(key);
      if (found != tallies_.examples.end()) {
        for (const ErrorExample& example : found->second) {
          shown += (shown.empty() ? "" : "\n") + example.file + " line " +
                   std::to_string(example.line) + ": " + example.row;
        }
      }
      errorRows.push_back({key.substr(0, colon), colon == std::string::npos ? "" : key.substr(colon + 2),
                           CountText(count), ShareText(count, errorTotal), shown});
    }
    page.Chart(errorChart);
    page.Table({"Field", "Message", "Count", "Share", "First examples (input rows)"}, errorRows,
               true);
  }

  page.Heading("Length of stay");
  const CasemixTallies& t = tallies_;
  if (t.staysCounted == 0) {
    page.Paragraph(std::string("The ") + unit + " of this method have no length of stay.");
  } else {
    ChartData stayChart{std::string("Length of stay in days (") + unit + ")", {}, {{unit, {}}}};
    std::vector<std::vector<std::string>> stayRows;
    for (std::size_t band = 0; band < kStayBands; ++band) {
      stayChart.labels.push_back(kStayBandNames[band]);
      stayChart.series[0].values.push_back(static_cast<double>(t.stays[band]));
      stayRows.push_back({kStayBandNames[band], CountText(t.stays[band]),
                          ShareText(t.stays[band], t.staysCounted)});
    }
    page.Chart(stayChart);
    page.Table({"Days", unitHeading, "Share"}, stayRows);
    char mean[64];
    std::snprintf(mean, sizeof(mean), "%.2f",
                  static_cast<double>(t.stayDays) / static_cast<double>(t.staysCounted));
    page.Paragraph("Mean length of stay: " + std::string(mean) + " days over " +
                   CountText(t.staysCounted) + " " + unit + ".");
  }
  page.Heading("Excess bed days");
  page.Table({"", "Count"}, {{std::string(unitHeading) + " past their trimpoint", CountText(t.excessRecords)},
                             {"Excess bed days", CountText(t.excessDays)}});

  page.Heading("Unbundled HRGs");
  if (t.unbundled.empty()) {
    page.Paragraph("No unbundled HRG.");
  } else {
    std::vector<std::vector<std::string>> rows;
    for (const auto& [hrg, counts] : t.unbundled) {
      rows.push_back({hrg, CountText(counts.first), CountText(counts.second)});
    }
    page.Table({"Unbundled HRG", unitHeading, "Count"}, rows, true);
  }
  AddWarnings(page, warnings_, warningCount_);
  return page;
}

bool GroupReport::Write(const std::string& path, const BatchOutcome& outcome,
                        const std::string& errorsFile, std::string& error) const {
  return Page(outcome, errorsFile).Write(path, error);
}

}  // namespace veltra::tool

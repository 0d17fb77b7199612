// One self-contained HTML page of a run's figures, as the reports of `veltra group` and `veltra
// compare` write it: headings, tables (any of them sortable by a click on a column's heading),
// and charts drawn in the page by the charting library that is inlined into it, each chart's
// numbers in a table beside it too. Everything the page needs is inside the file: it opens from
// disk with no network. Texts given are escaped; a page is built on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/run.h"

namespace veltra::tool {

// A chart's numbers: one label per bar, and one or more series of values.
struct ChartSeries {
  std::string name;
  std::vector<double> values;
};

struct ChartData {
  std::string title;
  std::vector<std::string> labels;
  std::vector<ChartSeries> series;
  bool horizontal = false;
};

class ReportPage {
 public:
  explicit ReportPage(std::string title);

  void Heading(std::string_view text);
  void Paragraph(std::string_view text);
  // A table of texts; cells that read as numbers sort as numbers.
  void Table(const std::vector<std::string>& headings,
             const std::vector<std::vector<std::string>>& rows, bool sortable = false,
             std::string_view caption = {});
  // A table whose cells are shaded by their value (rows and columns labelled): a heat map.
  void HeatMap(std::string_view caption, const std::vector<std::string>& rowLabels,
               const std::vector<std::string>& columnLabels,
               const std::vector<std::vector<uint64_t>>& counts);
  void Chart(const ChartData& chart);

  // The whole page.
  std::string Html() const;
  // Writes the page to `path` (a temporary put in place when written); false with `error`.
  bool Write(const std::string& path, std::string& error) const;

 private:
  std::string title_;
  std::string body_;
  std::vector<std::string> charts_;  // JSON configurations, by chart number
};

// HTML text with &, <, >, " and ' escaped.
std::string EscapeHtml(std::string_view text);
// A count as decimal text, and a share of a whole as a percentage with one decimal ("12.5%").
std::string CountText(uint64_t count);
std::string ShareText(uint64_t part, uint64_t whole);

// Keeps the first warnings of a run (and counts them all) while passing each on.
class ReportWarnings : public BatchListener {
 public:
  static constexpr std::size_t kKept = 200;
  explicit ReportWarnings(BatchListener& next) : next_(next) {}
  void Warning(const BatchWarning& warning) override;
  void Progress(uint64_t rows, uint64_t bytes, uint64_t totalBytes) override {
    next_.Progress(rows, bytes, totalBytes);
  }
  const std::vector<BatchWarning>& list() const { return kept_; }
  uint64_t total() const { return total_; }

 private:
  BatchListener& next_;
  std::vector<BatchWarning> kept_;
  uint64_t total_ = 0;
};

// The warnings of a run as a section of the page.
void AddWarnings(ReportPage& page, const std::vector<BatchWarning>& warnings, uint64_t total);

}  // namespace veltra::tool

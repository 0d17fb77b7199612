// The page `veltra compare --report` writes: the totals of a comparison, its transition table
// (sortable), the largest moves and the moves by HRG chapter as charts, a heat map of the
// transitions between the HRGs most involved, the output items that differ, and the warnings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/compare.h"
#include "batch/report_page.h"

namespace veltra::tool {

struct CompareReportData {
  const CompareTotals* totals = nullptr;
  std::string method;
  std::string oldFolder;
  std::string newFolder;
  uint64_t rowsRead = 0;
  uint64_t rowsRejected = 0;
  const ReportWarnings* warnings = nullptr;
  const std::vector<MoveWhy>* why = nullptr;  // --why: where the example traces part
};

ReportPage CompareReport(const CompareReportData& data);

// Writes the page to `path`; false with `error` naming the file and why.
bool WriteCompareReport(const std::string& path, const CompareReportData& data, std::string& error);

}  // namespace veltra::tool

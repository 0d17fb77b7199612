#include "batch/report_page.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>

#include "batch/output_file.h"
#include "batch/summary.h"

namespace veltra::tool {

// The charting library, inlined into every page (empty when it was not found at build time).
extern const char kChartLibrary[];
extern const std::size_t kChartLibrarySize;

namespace {

constexpr const char* kPalette[] = {"#3366cc", "#dc3912", "#ff9900", "#109618", "#990099"};

constexpr std::string_view kStyle = R"(
body{font-family:system-ui,sans-serif;margin:1.5em auto;max-width:72em;color:#222;padding:0 1em}
h1{font-size:1.6em}h2{font-size:1.25em;margin-top:1.8em;border-bottom:1px solid #ccc}
table{border-collapse:collapse;margin:.6em 0;font-size:.92em}
th,td{border:1px solid #ccc;padding:.2em .6em;text-align:left;vertical-align:top;white-space:pre-wrap}
td.n{text-align:right;font-variant-numeric:tabular-nums}
th button{font:inherit;font-weight:bold;border:0;background:none;padding:0;cursor:pointer}
caption{text-align:left;font-weight:bold;padding:.3em 0}
.chart{position:relative;height:22em;margin:1em 0}.chart.tall{height:40em}
.scroll{max-height:30em;overflow:auto;display:inline-block}
code,pre{font-size:.9em}pre{white-space:pre-wrap;margin:0}
)";

constexpr std::string_view kScript = R"(
(function () {
  function cellValue(row, column) {
    var text = row.cells[column].textContent.trim();
    var number = Number(text.replace(/[%,]/g, ''));
    return text !== '' && !isNaN(number) ? number : text.toLowerCase();
  }
  document.querySelectorAll('table.sortable').forEach(function (table) {
    table.querySelectorAll('thead th').forEach(function (heading, column) {
      var button = heading.querySelector('button');
      button.addEventListener('click', function () {
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        var ascending = heading.getAttribute('aria-sort') !== 'ascending';
        table.querySelectorAll('thead th').forEach(function (other) {
          other.removeAttribute('aria-sort');
        });
        heading.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        rows.sort(function (a, b) {
          var x = cellValue(a, column), y = cellValue(b, column);
          var order = x < y ? -1 : x > y ? 1 : 0;
          return ascending ? order : -order;
        });
        rows.forEach(function (row) { body.appendChild(row); });
      });
    });
  });
  if (typeof Chart === 'undefined') return;
  Chart.defaults.animation = false;
  document.querySelectorAll('canvas[data-chart]').forEach(function (canvas) {
    var config = JSON.parse(document.getElementById(canvas.dataset.chart).textContent);
    new Chart(canvas, config);
  });
})();
)";

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteText(JsonWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// The chart's configuration as the charting library reads it, safe inside a script element.
std::string ChartConfig(const ChartData& chart) {
  rapidjson::StringBuffer text;
  JsonWriter writer(text);
  writer.StartObject();
  writer.Key("type");
  writer.String("bar");
  writer.Key("data");
  writer.StartObject();
  writer.Key("labels");
  writer.StartArray();
  for (const std::string& label : chart.labels) WriteText(writer, label);
  writer.EndArray();
  writer.Key("datasets");
  writer.StartArray();
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    writer.StartObject();
    writer.Key("label");
    WriteText(writer, chart.series[i].name);
    writer.Key("backgroundColor");
    writer.String(kPalette[i % std::size(kPalette)]);
    writer.Key("data");
    writer.StartArray();
    for (double value : chart.series[i].values) writer.Double(value);
    writer.EndArray();
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  writer.Key("options");
  writer.StartObject();
  writer.Key("indexAxis");
  writer.String(chart.horizontal ? "y" : "x");
  writer.Key("maintainAspectRatio");
  writer.Bool(false);
  writer.Key("plugins");
  writer.StartObject();
  writer.Key("title");
  writer.StartObject();
  writer.Key("display");
  writer.Bool(true);
  writer.Key("text");
  WriteText(writer, chart.title);
  writer.EndObject();
  writer.EndObject();
  writer.EndObject();
  writer.EndObject();
  std::string config;
  for (const char* c = text.GetString(); *c != '\0'; ++c) {
    if (*c == '<') {
      config += "\\u003c";
    } else {
      config += *c;
    }
  }
  return config;
}

bool LooksNumeric(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '%' || c == '-';
  });
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string CountText(uint64_t count) { return std::to_string(count); }

std::string ShareText(uint64_t part, uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f%%", Percent(part, whole));
  return text;
}

ReportPage::ReportPage(std::string title) : title_(std::move(title)) {}

void ReportPage::Heading(std::string_view text) { body_ += "<h2>" + EscapeHtml(text) + "</h2>\n"; }

void ReportPage::Paragraph(std::string_view text) { body_ += "<p>" + EscapeHtml(text) + "</p>\n"; }

void ReportPage::Table(const std::vector<std::string>& headings,
                       const std::vector<std::vector<std::string>>& rows, bool sortable,
                       std::string_view caption) {
  body_ += "<div class=\"scroll\"><table";
  if (sortable) body_ += " class=\"sortable\"";
  body_ += ">";
  if (!caption.empty()) body_ += "<caption>" + EscapeHtml(caption) + "</caption>";
  body_ += "<thead><tr>";
  for (const std::string& heading : headings) {
    body_ += sortable ? "<th><button type=\"button\">" + EscapeHtml(heading) + "</button></th>"
                      : "<th>" + EscapeHtml(heading) + "</th>";
  }
  body_ += "</tr></thead><tbody>\n";
  for (const auto& row : rows) {
    body_ += "<tr>";
    for (const std::string& cell : row) {
      body_ += LooksNumeric(cell) ? "<td class=\"n\">" : "<td>";
      body_ += EscapeHtml(cell) + "</td>";
    }
    body_ += "</tr>\n";
  }
  body_ += "</tbody></table></div>\n";
}

void ReportPage::HeatMap(std::string_view caption, const std::vector<std::string>& rowLabels,
                         const std::vector<std::string>& columnLabels,
                         const std::vector<std::vector<uint64_t>>& counts) {
  uint64_t largest = 1;
  for (const auto& row : counts) {
    for (uint64_t count : row) largest = std::max(largest, count);
  }
  body_ += "<div class=\"scroll\"><table class=\"heat\"><caption>" + EscapeHtml(caption) +
           "</caption><thead><tr><th>old \\ new</th>";
  for (const std::string& label : columnLabels) body_ += "<th>" + EscapeHtml(label) + "</th>";
  body_ += "</tr></thead><tbody>\n";
  for (std::size_t r = 0; r < rowLabels.size(); ++r) {
    body_ += "<tr><th>" + EscapeHtml(rowLabels[r]) + "</th>";
    for (uint64_t count : counts[r]) {
      char style[64];
      std::snprintf(style, sizeof(style), " style=\"background:rgba(220,57,18,%.2f)\"",
                    count == 0 ? 0.0 : 0.15 + 0.85 * static_cast<double>(count) / largest);
      body_ += "<td class=\"n\"" + std::string(style) + ">" +
               (count == 0 ? std::string() : CountText(count)) + "</td>";
    }
    body_ += "</tr>\n";
  }
  body_ += "</tbody></table></div>\n";
}

void ReportPage::Chart(const ChartData& chart) {
  const std::string id = "chart-" + std::to_string(charts_.size());
  charts_.push_back(ChartConfig(chart));
  body_ += std::string("<div class=\"chart") + (chart.labels.size() > 12 ? " tall" : "") +
           "\"><canvas role=\"img\" aria-label=\"" + EscapeHtml(chart.title) + "\" data-chart=\"" +
           id + "-data\"></canvas></div>\n";
}

std::string ReportPage::Html() const {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      EscapeHtml(title_) + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head><body>\n" +
      "<h1>" + EscapeHtml(title_) + "</h1>\n" + body_;
  if (kChartLibrarySize == 0) {
    html +=
        "<p>(The charting library was not found when this program was built: the figures "
        "are in the tables only.)</p>\n";
  }
  for (std::size_t i = 0; i < charts_.size(); ++i) {
    html += "<script type=\"application/json\" id=\"chart-" + std::to_string(i) + "-data\">" +
            charts_[i] + "</script>\n";
  }
  html += "<script>\n";
  html.append(kChartLibrary, kChartLibrarySize);
  html += "\n</script>\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
  return html;
}

bool ReportPage::Write(const std::string& path, std::string& error) const {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  if (!file.Write(Html())) {
    error = file.FailureText();
    file.Discard();
    return false;
  }
  return file.Commit(error);
}

void ReportWarnings::Warning(const BatchWarning& warning) {
  ++total_;
  if (kept_.size() < kKept) kept_.push_back(warning);
  next_.Warning(warning);
}

void AddWarnings(ReportPage& page, const std::vector<BatchWarning>& warnings, uint64_t total) {
  page.Heading("Warnings");
  if (total == 0) {
    page.Paragraph("No warning.");
    return;
  }
  std::vector<std::vector<std::string>> rows;
  for (const BatchWarning& warning : warnings) {
    std::string lines = warning.line == 0 ? "" : std::to_string(warning.line);
    if (warning.lastLine > warning.line)
      lines.append(1, '-').append(std::to_string(warning.lastLine));
    rows.push_back({warning.file, lines, warning.text});
  }
  page.Table({"File", "Line", "Warning"}, rows);
  if (total > warnings.size()) {
    page.Paragraph(CountText(total - warnings.size()) + " more warnings are not listed here.");
  }
}

}  // namespace veltra::tool

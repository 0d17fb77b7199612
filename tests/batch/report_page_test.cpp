#include "batch/report_page.h"

#include <gtest/gtest.h>

#include <string>

namespace veltra::tool {
namespace {

TEST(ReportPageTest, TextsAreEscapedAndChartDataCannotCloseItsScript) {
  ReportPage page("A <b> & \"c\"");
  page.Table({"Name", "Count"}, {{"<script>", "12"}, {"x", "3.5%"}}, true);
  page.Chart({"chart </script>", {"</script><i>"}, {{"n", {1}}}, false});
  const std::string html = page.Html();
  EXPECT_NE(html.find("<title>A &lt;b&gt; &amp; &quot;c&quot;</title>"), std::string::npos);
  EXPECT_NE(html.find("<td>&lt;script&gt;</td><td class=\"n\">12</td>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"n\">3.5%</td>"), std::string::npos);
  EXPECT_NE(html.find("\"labels\":[\"\\u003c/script>\\u003ci>\"]"), std::string::npos);
  EXPECT_EQ(html.find("</script><i>"), std::string::npos);
  EXPECT_NE(html.find("<table class=\"sortable\">"), std::string::npos);
}

TEST(ReportPageTest, ThePageNeedsNothingFromElsewhere) {
  ReportPage page("figures");
  page.Chart({"bars", {"a", "b"}, {{"n", {1, 2}}}, true});
  const std::string html = page.Html();
  for (const char* outside : {" src=", " href=", "@import", "url("}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(html.find("Chart.js v"), std::string::npos) << "the charting library is inlined";
}

TEST(ReportPageTest, SharesHaveOneDecimalAndAnEmptyWholeIsNoShare) {
  EXPECT_EQ(ShareText(1, 3), "33.3%");
  EXPECT_EQ(ShareText(0, 0), "0.0%");
  EXPECT_EQ(ShareText(5, 5), "100.0%");
}

}  // namespace
}  // namespace veltra::tool

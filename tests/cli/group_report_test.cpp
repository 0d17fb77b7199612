// `veltra group --report`: the casemix page holds the run's figures, written beside a successful
// run only, and a report that is an input is refused before anything is grouped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace veltra::tool {
namespace {

using veltra::testing::EncipheredFixture;
using veltra::testing::FreshWorkFolder;
using veltra::testing::RunCommand;

using veltra::testing::Quote;

using veltra::testing::ReadFile;

int Group(const std::string& input, const std::string& report, const std::string& log) {
  return RunCommand(Quote(veltra::testing::ToolPath()) + " group --method APC --threads 2 --data " +
                    Quote(EncipheredFixture("group-all")) + " " + Quote(input) +
                    " -o /dev/null --report " + Quote(report) + " 2>" + Quote(log));
}

TEST(GroupReportTest, ThePageHoldsTheFiguresOfTheRun) {
  const std::string folder = FreshWorkFolder("group-report");
  const std::string input = std::string(VELTRA_TEST_FIXTURES) + "/group-activity/apc.csv";
  ASSERT_EQ(Group(input, folder + "summary.html", folder + "log"), 0) << ReadFile(folder + "log");
  const std::string html = ReadFile(folder + "summary.html");
  for (const std::string& figure : {
           // rows, spells and UZ01Z
           std::string("<td>Rows read</td><td class=\"n\">19</td>"),
           std::string(
               "<td>Spells with UZ01Z</td><td class=\"n\">5</td><td class=\"n\">31.2%</td>"),
           // chapters, HRGs, errors with the input row of their first example
           std::string("<tr><td>T</td><td class=\"n\">11</td>"),
           std::string("<tr><td>TL17B</td><td class=\"n\">2</td><td class=\"n\">12.5%</td>"),
           std::string("<td>SEX</td><td>is inconsistent in spell</td><td class=\"n\">1</td>"),
           input + " line 19: APC-INCONSISTENT-SEX,1,54,2,",
           // length of stay, excess bed days, unbundled HRGs, warnings
           std::string("Mean length of stay: 4.38 days over 16 spells."),
           std::string("<td>Excess bed days</td><td class=\"n\">3</td>"),
           std::string("<tr><td>OP01A</td><td class=\"n\">1</td><td class=\"n\">5</td></tr>"),
           std::string("Note: not an item of APC"),
       }) {
    EXPECT_NE(html.find(figure), std::string::npos) << figure;
  }
  EXPECT_NE(ReadFile(folder + "log").find("report written to " + folder + "summary.html"),
            std::string::npos);
}

TEST(GroupReportTest, TheFirstExamplesOfAnErrorAreTheFirstOfTheInputOnAnyThreads) {
  const std::string folder = FreshWorkFolder("group-report-examples");
  std::istringstream rows(ReadFile(std::string(VELTRA_TEST_FIXTURES) + "/group-activity/apc.csv"));
  std::string header, line;
  std::getline(rows, header);
  std::vector<std::string> body;
  while (std::getline(rows, line)) body.push_back(line);
  // 19 rows a copy, each copy with its own SpellIds: the spell of mixed sexes starts on lines
  // 19, 38, 57, 76, ... across many chunks.
  std::ofstream input(folder + "apc.csv", std::ios::binary);
  input << header << "\n";
  for (int copy = 0; copy < 200; ++copy) {
    for (const std::string& row : body) {
      input << row.substr(0, row.find(',')) << "-" << copy << row.substr(row.find(',')) << "\n";
    }
  }
  input.close();
  for (const char* threads : {"1", "4"}) {
    const std::string page = folder + "page-" + threads + ".html";
    ASSERT_EQ(RunCommand(Quote(veltra::testing::ToolPath()) + " group --method APC --threads " +
                         threads + " --data " + Quote(EncipheredFixture("group-all")) + " " +
                         Quote(folder + "apc.csv") + " -o /dev/null --report " + Quote(page) +
                         " 2>/dev/null"),
              0);
    const std::string html = ReadFile(page);
    for (const char* example :
         {"line 19: APC-INCONSISTENT-SEX-0,", "line 38: APC-INCONSISTENT-SEX-1,",
          "line 57: APC-INCONSISTENT-SEX-2,"}) {
      EXPECT_NE(html.find(example), std::string::npos) << threads << " threads: " << example;
    }
    EXPECT_EQ(html.find("APC-INCONSISTENT-SEX-3,"), std::string::npos) << threads << " threads";
  }
}

TEST(GroupReportTest, AReportThatIsTheInputOrAFailedRunWritesNoPage) {
  const std::string folder = FreshWorkFolder("group-report-refused");
  const std::string input = folder + "input.csv";
  std::ofstream(input) << "SpellId,Id,Age\n1,1,40\n";
  const std::string before = ReadFile(input);
  EXPECT_EQ(Group(input, input, folder + "log"), 2);
  EXPECT_NE(ReadFile(folder + "log").find("the input"), std::string::npos)
      << ReadFile(folder + "log");
  EXPECT_EQ(ReadFile(input), before);
  EXPECT_EQ(Group(folder + "missing.csv", folder + "page.html", folder + "log"), 1);
  EXPECT_FALSE(std::filesystem::exists(folder + "page.html"));
}

}  // namespace
}  // namespace veltra::tool

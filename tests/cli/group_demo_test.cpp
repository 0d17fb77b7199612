// `veltra group` on the demo data: a paediatric critical care stay of 95 days gets through the
// batch exactly the replies that `veltra process` gives it, and a shuffled copy of the demo
// admitted care extract grouped with --unsorted gives the rows of the sorted one, in its own order.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/csv_writer.h"
#include "support/fixtures.h"

namespace veltra::tool {
namespace {

using veltra::testing::FreshWorkFolder;
using veltra::testing::RunCommand;

using veltra::testing::Quote;

std::vector<CsvRow> ReadCsv(const std::string& path) {
  std::vector<CsvRow> rows;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return rows;
  CsvReader reader(file);
  for (CsvRow row; reader.Next(row) != CsvReader::Status::kEnd;) rows.push_back(row);
  std::fclose(file);
  return rows;
}

void WriteCsv(const std::string& path, const std::vector<CsvRow>& rows) {
  std::string text;
  CsvRowWriter out(text);
  for (const CsvRow& row : rows) {
    for (const std::string& cell : row) out.Cell(cell);
    out.EndRow();
  }
  std::ofstream(path, std::ios::binary) << text;
}

std::string DemoData() {
  static const std::string folder = veltra::testing::EncipherFolder(
      std::string(veltra::testing::SourceDir()) + "/data/demo/reference", "group-demo-data");
  return folder;
}

std::string SourceFile(const std::string& relative) {
  return std::string(veltra::testing::SourceDir()) + "/" + relative;
}

int Group(const std::string& method, const std::string& input, const std::string& output,
          const std::string& options = "") {
  return RunCommand(Quote(veltra::testing::ToolPath()) + " group --method " + method + " --data " +
                    Quote(DemoData()) + " --threads 3 " + options + " " + Quote(input) + " -o " +
                    Quote(output) + " 2>/dev/null");
}

std::string Text(const rapidjson::Value& value) {
  if (value.IsString()) return value.GetString();
  if (value.IsBool()) return value.GetBool() ? "true" : "false";
  std::string joined;
  if (value.IsArray()) {
    for (const auto& element : value.GetArray()) {
      if (!joined.empty()) joined += ";";
      joined += element.IsString() ? element.GetString() : "?";
    }
  }
  return joined;
}

TEST(GroupDemoTest, PaediatricStayOf95DaysGroupsAsThroughProcess) {
  std::string request;
  std::ifstream in(SourceFile("data/demo/activity/pcc.jsonl"));
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"Id\":\"PCC-95-DAYS\"") != std::string::npos) request = line;
  }
  ASSERT_FALSE(request.empty());
  rapidjson::Document parsed;
  parsed.Parse(request.c_str());
  const rapidjson::Value& episodes = parsed["Spell"]["Episodes"];
  ASSERT_EQ(episodes.Size(), 95u);

  // The request's episodes as CSV rows, one column per item.
  CsvRow header{"SpellId"};
  for (const auto& member : episodes[0].GetObject()) header.push_back(member.name.GetString());
  std::vector<CsvRow> rows{header};
  for (const auto& episode : episodes.GetArray()) {
    CsvRow row{"PCC-95-DAYS"};
    for (std::size_t column = 1; column < header.size(); ++column) {
      auto found = episode.FindMember(header[column].c_str());
      row.push_back(found == episode.MemberEnd() ? "" : Text(found->value));
    }
    rows.push_back(row);
  }
  const std::string folder = FreshWorkFolder("group-demo-pcc");
  WriteCsv(folder + "pcc.csv", rows);
  std::ofstream(folder + "pcc.jsonl") << request << "\n";
  ASSERT_EQ(Group("PCC", folder + "pcc.csv", folder + "pcc.out.csv"), 0);
  std::string replyText;
  ASSERT_EQ(RunCommand(Quote(veltra::testing::ToolPath()) + " process --data " + Quote(DemoData()) +
                           " < " + Quote(folder + "pcc.jsonl"),
                       &replyText),
            0);
  rapidjson::Document reply;
  reply.Parse(replyText.c_str());
  ASSERT_TRUE(reply.IsObject() && reply.HasMember("Episodes")) << replyText;
  const rapidjson::Value& replies = reply["Episodes"];

  const std::vector<CsvRow> output = ReadCsv(folder + "pcc.out.csv");
  ASSERT_EQ(output.size(), 96u);
  ASSERT_EQ(replies.Size(), 95u);
  std::size_t compared = 0;
  for (std::size_t day = 0; day < 95; ++day) {
    const rapidjson::Value& expected = replies[static_cast<rapidjson::SizeType>(day)];
    for (std::size_t column = 0; column < output[0].size(); ++column) {
      auto found = expected.FindMember(output[0][column].c_str());
      if (found == expected.MemberEnd() || output[0][column] == "Errors") continue;
      EXPECT_EQ(output[day + 1][column], Text(found->value))
          << "day " << day + 1 << ", " << output[0][column];
      ++compared;
    }
  }
  EXPECT_GE(compared, 95u * 3);
  EXPECT_EQ(Text(replies[90]["HRG"]), "XB16Z") << "day 91 takes the long-stay code";
}

TEST(GroupDemoTest, ShuffledExtractWithUnsortedGivesTheSortedRowsInItsOwnOrder) {
  const std::string folder = FreshWorkFolder("group-demo-unsorted");
  const std::string sortedInput = SourceFile("data/demo/activity/apc-extract.csv");
  std::vector<CsvRow> rows = ReadCsv(sortedInput);
  ASSERT_GT(rows.size(), 10u);
  // Rows shuffled, then each spell's rows put back in their own order into the places its rows
  // took: spells interleave, and the episodes of each keep their order (the episode order).
  std::vector<CsvRow> original = rows;
  std::mt19937 random(1718);
  std::shuffle(rows.begin() + 1, rows.end(), random);
  std::map<std::string, std::vector<CsvRow>> rowsOfSpell;
  for (std::size_t row = 1; row < original.size(); ++row) {
    rowsOfSpell[original[row][0]].push_back(original[row]);
  }
  std::map<std::string, std::size_t> taken;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    const std::string spell = rows[row][0];
    rows[row] = rowsOfSpell[spell][taken[spell]++];
  }
  WriteCsv(folder + "shuffled.csv", rows);
  // The shuffle has to split a spell, or the test shows nothing.
  std::map<std::string, std::size_t> lastRow;
  bool split = false;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    auto [at, added] = lastRow.try_emplace(rows[row][0], row);
    if (!added && at->second + 1 != row) split = true;
    at->second = row;
  }
  ASSERT_TRUE(split);

  ASSERT_EQ(Group("APC", sortedInput, folder + "sorted.out.csv", "--carry Note"), 0);
  ASSERT_EQ(
      Group("APC", folder + "shuffled.csv", folder + "shuffled.out.csv", "--carry Note --unsorted"),
      0);
  const std::vector<CsvRow> sorted = ReadCsv(folder + "sorted.out.csv");
  const std::vector<CsvRow> shuffled = ReadCsv(folder + "shuffled.out.csv");
  ASSERT_EQ(shuffled.size(), rows.size());
  ASSERT_EQ(sorted.size(), rows.size());
  EXPECT_EQ(shuffled[0], sorted[0]);
  std::map<std::pair<std::string, std::string>, CsvRow> bySpellAndId;
  const std::size_t spellId = 1;  // after the carried "Note"
  for (std::size_t row = 1; row < sorted.size(); ++row) {
    bySpellAndId[{sorted[row][spellId], sorted[row][spellId + 1]}] = sorted[row];
  }
  for (std::size_t row = 1; row < shuffled.size(); ++row) {
    EXPECT_EQ(shuffled[row][spellId], rows[row][0]) << "row " << row << " is not in input order";
    EXPECT_EQ(shuffled[row], (bySpellAndId[{shuffled[row][spellId], shuffled[row][spellId + 1]}]));
  }
}

}  // namespace
}  // namespace veltra::tool

// `veltra group` end to end on the group-all tables: the CSV conventions (both forms of a
// multi-valued item, quoting, spells from "SpellId", carried columns) and the messages for bad
// input, which never stop the rows that can be grouped.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/csv_writer.h"
#include "support/fixtures.h"

namespace veltra::tool {
namespace {

using veltra::testing::EncipheredFixture;
using veltra::testing::FreshWorkFolder;
using veltra::testing::RunCommand;

using veltra::testing::Quote;

using veltra::testing::ReadFile;

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(VELTRA_TEST_FIXTURES) + "/group-activity/" + name);
}

std::vector<CsvRow> ParseCsv(const std::string& text) {
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  std::vector<CsvRow> rows;
  CsvReader reader(file);
  for (CsvRow row; reader.Next(row) != CsvReader::Status::kEnd;) rows.push_back(row);
  std::fclose(file);
  return rows;
}

std::string WriteCsv(const std::vector<CsvRow>& rows) {
  std::string text;
  CsvRowWriter out(text);
  for (const CsvRow& row : rows) {
    for (const std::string& cell : row) out.Cell(cell);
    out.EndRow();
  }
  return text;
}

struct GroupRun {
  int status = 0;
  std::string output;
  std::string errors;
  std::string log;
  std::vector<CsvRow> rows;  // the output parsed, header first

  // The cell of output row `row` (1 = first data row) in column `name`.
  std::string Cell(std::size_t row, const std::string& name) const {
    for (std::size_t column = 0; column < rows.front().size(); ++column) {
      if (rows.front()[column] == name) return rows.at(row).at(column);
    }
    ADD_FAILURE() << "no column " << name;
    return {};
  }
};

class GroupCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = FreshWorkFolder("group-command"); }

  GroupRun Group(const std::string& method, const std::string& csv,
                 const std::string& options = "--threads 2") {
    const std::string input = folder_ + "input-" + std::to_string(++runs_) + ".csv";
    std::ofstream(input, std::ios::binary) << csv;
    const std::string command = Quote(veltra::testing::ToolPath()) + " group --method " + method +
                                " --data " + Quote(EncipheredFixture("group-all")) + " " + options +
                                " " + Quote(input) + " -o " + Quote(input + ".out") + " --errors " +
                                Quote(input + ".errors") + " 2>" + Quote(input + ".log");
    GroupRun run;
    run.status = RunCommand(command);
    run.output = ReadFile(input + ".out");
    run.errors = ReadFile(input + ".errors");
    run.log = ReadFile(input + ".log");
    // Messages name the input; the tests read it as INPUT.
    for (std::size_t at; (at = run.log.find(input)) != std::string::npos;) {
      run.log.replace(at, input.size(), "INPUT");
    }
    run.rows = ParseCsv(run.output);
    return run;
  }

  static std::string folder_;
  static int runs_;
};

std::string GroupCommandTest::folder_;
int GroupCommandTest::runs_ = 0;

// The admitted care activity with "Diagnosis" as numbered columns and "Procedure" as one column,
// the other way round from the fixture (whose "Procedure_N" columns come in a block).
std::string SwapMultiValuedForms(const std::string& csv) {
  const std::vector<CsvRow> rows = ParseCsv(csv);
  const CsvRow& header = rows.front();
  std::vector<CsvRow> swapped;
  for (const CsvRow& row : rows) {
    const bool isHeader = &row == &header;
    CsvRow out;
    std::vector<std::string> procedures;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (header[c] == "Diagnosis") {
        std::vector<std::string> values(3);
        std::stringstream split(row[c]);
        for (std::string& value : values) std::getline(split, value, ';');
        for (int i = 0; i < 3; ++i) {
          out.push_back(isHeader ? "Diagnosis_" + std::to_string(i + 1) : values[i]);
        }
      } else if (header[c].rfind("Procedure_", 0) == 0) {
        procedures.push_back(row[c]);
        if (c + 1 < row.size() && header[c + 1].rfind("Procedure_", 0) == 0) continue;
        std::string joined = isHeader ? "Procedure" : "";
        for (std::size_t i = 0; !isHeader && i < procedures.size(); ++i) {
          joined += (i == 0 ? "" : ";") + procedures[i];
        }
        out.push_back(joined);
      } else {
        out.push_back(row[c]);
      }
    }
    swapped.push_back(out);
  }
  return WriteCsv(swapped);
}

TEST_F(GroupCommandTest, BothFormsOfMultiValuedItemsGroupAlike) {
  const std::string numberedProcedures = Fixture("apc.csv");
  const std::string numberedDiagnoses = SwapMultiValuedForms(numberedProcedures);
  ASSERT_NE(numberedDiagnoses.find("Diagnosis_3"), std::string::npos);
  const GroupRun first = Group("APC", numberedProcedures);
  const GroupRun second = Group("APC", numberedDiagnoses);
  EXPECT_EQ(first.status, 0) << first.log;
  EXPECT_EQ(first.rows.size(), 20u);
  EXPECT_EQ(first.output, second.output);
  EXPECT_EQ(first.errors, second.errors);
  EXPECT_EQ(first.Cell(2, "DGVP"), "D111");
}

TEST_F(GroupCommandTest, QuotedCellsAndCarriedColumnsComeBackUnchanged) {
  const std::string csv =
      "Ward,Id,RenalMod,RenalSite,RenalAccess,HBV,HCV,HIV,Age,\"Note, free\"\r\n"
      "\"North, 2\",1,HD,HOSP,AVF,NEG,NEG,NEG,63,\"said \"\"hello\"\"\"\r\n"
      "South,2,HD,HOME,AVF,NEG,NEG,NEG,63,\"two\nlines\"\r\n";
  const GroupRun run = Group("NRD", csv);
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_EQ(run.rows.size(), 3u) << run.output;
  EXPECT_EQ(run.rows[0],
            (CsvRow{"Ward", "Note, free", "SpellId", "Id", "Success", "HRG", "Errors"}));
  EXPECT_EQ(run.rows[1], (CsvRow{"North, 2", "said \"hello\"", "1", "1", "true", "ZR01A", "0"}));
  EXPECT_EQ(run.rows[2], (CsvRow{"South", "two\nlines", "2", "2", "true", "ZR05A", "0"}));
  // The two carried columns are not items: each draws one warning, and nothing else does.
  EXPECT_EQ(
      run.log.find("veltra group: INPUT: line 1: Ward: not an item of NRD; it is carried to the "
                   "output unchanged (--carry Ward declares it;"),
      0u)
      << run.log;
  EXPECT_NE(
      run.log.find("\nveltra group: INPUT: line 1: Note, free: not an item of NRD; it is carried "
                   "to the output unchanged (rename it to declare it;"),
      std::string::npos)
      << run.log;
  EXPECT_EQ(run.log.find("veltra group:", 1), run.log.find("veltra group: INPUT: line 1: Note"))
      << run.log;
  EXPECT_EQ(run.log.find("veltra group:", run.log.find("Note, free:")), std::string::npos);
}

TEST_F(GroupCommandTest, ConsecutiveRowsOfOneSpellIdAreGroupedAsOneSpell) {
  const std::string csv = Fixture("apc.csv");
  const GroupRun spells = Group("APC", csv);
  for (std::size_t row : {1u, 2u, 3u}) {
    EXPECT_EQ(spells.Cell(row, "SpellId"), "APC-SPELL3");
    EXPECT_EQ(spells.Cell(row, "Spell.EpiCount"), "3");
    EXPECT_EQ(spells.Cell(row, "Spell.HRG"), spells.Cell(1, "Spell.HRG"));
  }
  EXPECT_EQ(spells.Cell(4, "Spell.EpiCount"), "1");

  // Without the column every row is a spell of its own, numbered from 1.
  std::vector<CsvRow> rows = ParseCsv(csv);
  for (CsvRow& row : rows) row.erase(row.begin());
  const GroupRun episodes = Group("APC", WriteCsv(rows));
  for (std::size_t row : {1u, 2u, 3u}) {
    EXPECT_EQ(episodes.Cell(row, "SpellId"), std::to_string(row));
    EXPECT_EQ(episodes.Cell(row, "Spell.EpiCount"), "1");
  }
}

TEST_F(GroupCommandTest, BadInputIsReportedByLineAndTheRestIsGrouped) {
  const std::string csv =
      "SpellId,Id,RenalMod,RenalSite,RenalAccess,HBV,HCV,HIV,Age,HRG\n"
      "A,1,HD,HOSP,AVF,NEG,NEG,NEG,63,x\n"
      "B,1,HD,HOSP\n"
      "C,1,HD,HOSP,AVF,NEG,NEG,NEG,63,x\n"
      "C,2,HD,HOSP,AVF,NEG,NEG,NEG,63,x\n"
      "D,1,\"HD\"x,HOSP,AVF,NEG,NEG,NEG,63,x\n"
      "E,1,HD,HOME,AVF,NEG,NEG,NEG,63,x\n";
  const GroupRun run = Group("NRD", csv, "--threads 2 --carry HRG");
  EXPECT_EQ(run.status, 1);
  const std::string expected =
      "veltra group: INPUT: line 3: the row has 4 cells where the header has 10; the row is not "
      "grouped\n"
      "veltra group: INPUT: lines 4-5: spell \"C\" has 2 rows, more than the 1 episode method NRD "
      "publishes as its limit; it is grouped whole and the method decides\n"
      "veltra group: INPUT: line 6: text follows the closing quote of cell 3; the row is not "
      "grouped\n"
      "rows read: 6 (separator \",\") = 4 written + 2 rejected\n";
  EXPECT_EQ(run.log.substr(0, expected.size()), expected) << run.log;
  ASSERT_EQ(run.rows.size(), 5u) << run.output;
  EXPECT_EQ(run.rows[1], (CsvRow{"x", "A", "1", "true", "ZR01A", "0"}));
  EXPECT_EQ(run.rows[2], (CsvRow{"x", "C", "1", "true", "ZR01A", "0"}));
  EXPECT_EQ(run.rows[3], (CsvRow{"x", "C", "2", "true", "ZR01A", "0"}));
  EXPECT_EQ(run.rows[4], (CsvRow{"x", "E", "1", "true", "ZR05A", "0"}));
  EXPECT_NE(run.errors.find("B,1,3,row,,the row has 4 cells where the header has 10,,\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("D,1,6,row,,text follows the closing quote of cell 3,,\n"),
            std::string::npos)
      << run.errors;
}

TEST_F(GroupCommandTest, UnknownMethodAndEmptyInputStopBeforeGrouping) {
  const GroupRun unknown = Group("RENAL", Fixture("nrd.csv"));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.log,
            "veltra group: unknown method \"RENAL\"; the plug-in offers APC, NAC, EM, ACC, NCC, "
            "PCC, NRD\n");
  const GroupRun empty = Group("NRD", "");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.log, "veltra group: INPUT is empty: a header row is needed\n");
}

TEST_F(GroupCommandTest, ErrorsFileListsSpellAndEpisodeErrors) {
  const GroupRun run = Group("APC", Fixture("apc.csv"), "--threads 1");
  const std::vector<CsvRow> errors = ParseCsv(run.errors);
  ASSERT_GE(errors.size(), 2u) << run.errors;
  EXPECT_EQ(errors[0],
            (CsvRow{"SpellId", "Id", "Line", "Level", "Field", "Message", "Value", "Index"}));
  EXPECT_NE(run.errors.find("APC-INVALID-DIAGNOSIS,1,17,episode,Diagnosis,is invalid,K999,0\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("APC-INCONSISTENT-SEX,,19,spell,SEX,is inconsistent in spell,,\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.log.find("grouped 16 spells with 19 episodes"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("spells with an HRG ending in UZ01Z: 5 of 16 (31.2%)"), std::string::npos)
      << run.log;
}

}  // namespace
}  // namespace veltra::tool

// `veltra compare` end to end: the group-all tables against a copy that differs in one trigger
// entry, one rule and one trimpoint list exactly the records those changes move; identical sets
// list none; bad input gets its message and exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "batch/csv_reader.h"
#include "support/fixtures.h"

namespace veltra::tool {
namespace {

namespace fs = std::filesystem;
using veltra::testing::EncipheredFixture;
using veltra::testing::EncipherFolder;
using veltra::testing::FreshWorkFolder;
using veltra::testing::RunCommand;

using veltra::testing::Quote;

using veltra::testing::ReadFile;

std::vector<CsvRow> ParseCsv(const std::string& text) {
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  std::vector<CsvRow> rows;
  if (file == nullptr) return rows;
  CsvReader reader(file);
  for (CsvRow row; reader.Next(row) != CsvReader::Status::kEnd;) rows.push_back(row);
  std::fclose(file);
  return rows;
}

// The group-all tables with one line of each of three tables replaced, enciphered.
std::string ChangedSet() {
  const std::string plain = FreshWorkFolder("compare-new-plain");
  const std::string source = std::string(VELTRA_TEST_FIXTURES) + "/group-all/";
  fs::copy(source, plain);
  const struct {
    const char* table;
    const char* from;
    const char* to;
  } edits[] = {
      // a trigger entry: the lung tumour HRG of K201
      {"TriggerAndRulesToHrg.csv", "Core1,ICD,K201,ALWAYS,TL17B,,ALWAYS,,",
       "Core1,ICD,K201,ALWAYS,TL17C,,ALWAYS,,"},
      // a rule: three comorbidity points needed become four
      {"RuleDefs.csv", "CC_3,SumListValues,Diagnosis,1,24,3,Diag_CC",
       "CC_3,SumListValues,Diagnosis,1,24,4,Diag_CC"},
      // a trimpoint: the non-elective spell trimpoint of TD11A
      {"Trimpoint.csv", "TD11A,Appendix removal by keyhole with comorbidity,,2,4,7",
       "TD11A,Appendix removal by keyhole with comorbidity,,2,4,3"},
  };
  for (const auto& edit : edits) {
    std::string text = ReadFile(plain + edit.table);
    const std::size_t at = text.find(edit.from);
    if (at == std::string::npos) ADD_FAILURE() << edit.table << " lacks " << edit.from;
    if (at != std::string::npos) text.replace(at, std::string(edit.from).size(), edit.to);
    std::ofstream(plain + edit.table, std::ios::binary) << text;
  }
  return EncipherFolder(plain, "compare-new");
}

struct CompareRun {
  int status = 0;
  std::string printed;
  std::string log;
  std::vector<CsvRow> changes;  // header first
};

class CompareCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = FreshWorkFolder("compare-command");
    newSet_ = ChangedSet();
    // The same tables in a folder of their own: nothing may differ.
    sameTables_ = EncipherFolder(std::string(VELTRA_TEST_FIXTURES) + "/group-all", "compare-copy");
  }

  static std::string Input() {
    return std::string(VELTRA_TEST_FIXTURES) + "/group-activity/apc.csv";
  }

  CompareRun Compare(const std::string& oldSet, const std::string& newSet, const std::string& input,
                     const std::string& extra = "") {
    const std::string base = folder_ + "run-" + std::to_string(++runs_);
    const std::string command = Quote(veltra::testing::ToolPath()) +
                                " compare --method APC --threads 3 --carry Note --old " +
                                Quote(oldSet) + " --new " + Quote(newSet) + " " + Quote(input) +
                                " -o " + Quote(base + ".csv") + " " + extra + " 2>" +
                                Quote(base + ".log");
    CompareRun run;
    run.status = RunCommand(command, &run.printed);
    run.log = ReadFile(base + ".log");
    run.changes = ParseCsv(ReadFile(base + ".csv"));
    return run;
  }

  static std::string folder_;
  static std::string newSet_;
  static std::string sameTables_;
  static int runs_;
};

std::string CompareCommandTest::folder_;
std::string CompareCommandTest::newSet_;
std::string CompareCommandTest::sameTables_;
int CompareCommandTest::runs_ = 0;

std::string Column(const CsvRow& header, const CsvRow& row, const std::string& name) {
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (header[c] == name) return row.at(c);
  }
  ADD_FAILURE() << "no column " << name;
  return {};
}

TEST_F(CompareCommandTest, ListsExactlyTheRecordsTheThreeChangesMove) {
  const CompareRun run = Compare(EncipheredFixture("group-all"), newSet_, Input());
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_FALSE(run.changes.empty()) << run.log;
  const CsvRow& header = run.changes.front();
  using Change = std::tuple<std::string, std::string, std::string, std::string, std::string,
                            std::string>;  // line, spell, level, changed, old HRG, new HRG
  std::set<Change> found;
  for (std::size_t r = 1; r < run.changes.size(); ++r) {
    const CsvRow& row = run.changes[r];
    found.insert({Column(header, row, "Line"), Column(header, row, "SpellId"),
                  Column(header, row, "Level"), Column(header, row, "Changed"),
                  Column(header, row, "Old.HRG"), Column(header, row, "New.HRG")});
  }
  const std::set<Change> expected{
      // the trimpoint: the spell keeps its HRG, and its 6 days pass the new trimpoint of 3
      {"2", "APC-SPELL3", "spell", "SpellTrimpoint;SpellExcessBeddays", "TD11A", "TD11A"},
      // the trigger entry: both spells of K201 (TL17C has no trimpoint)
      {"12", "APC-UNBUNDLED-MIX", "spell", "HRG;SpellTrimpoint;SpellExcessBeddays", "TL17B",
       "TL17C"},
      {"12", "APC-UNBUNDLED-MIX", "episode", "HRG;Trimpoint;ExcessBeddays", "TL17B", "TL17C"},
      {"15", "APC-PALLIATIVE", "spell", "HRG;SpellTrimpoint;SpellExcessBeddays", "TL17B", "TL17C"},
      {"15", "APC-PALLIATIVE", "episode", "HRG;Trimpoint;ExcessBeddays", "TL17B", "TL17C"},
      // the rule: B101 with three comorbidity points no longer reaches TL11A
      {"16", "APC-PALLIATIVE-OTHER-WARD", "spell", "HRG;SpellTrimpoint", "TL11A", "TL11C"},
      {"16", "APC-PALLIATIVE-OTHER-WARD", "episode", "HRG;Trimpoint;ExcessBeddays", "TL11A",
       "TL11C"},
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(Column(header, run.changes[1], "File"), Input());
  for (const char* line :
       {"compared 16 spells with both sets: 4 changed in some output item (7 rows of changes)\n",
        "spell HRGs moved: 3 of 16 (18.8%)\n", "  TL17B    -> TL17C             2   12.5%\n",
        "  TL11A    -> TL11C             1    6.2%\n",
        "  T          11         11          3          3\n"}) {
    EXPECT_NE(run.printed.find(line), std::string::npos) << line << "in:\n" << run.printed;
  }
}

// The input read as veltra group reads it, with the same options: a tab-separated copy of the
// extract in windows-1252 moves the same records as the original.
TEST_F(CompareCommandTest, ReadsTheInputWithTheOptionsOfGroup) {
  std::string text;
  bool quoted = false;
  for (char c : ReadFile(Input())) {
    if (c == '"') quoted = !quoted;
    text += !quoted && c == ',' ? '\t' : c;
  }
  const std::size_t note = text.find("demo, apc");
  ASSERT_NE(note, std::string::npos);
  text.replace(note, 4, "d\xE9mo");  // "é" in windows-1252
  const std::string input = FreshWorkFolder("compare-tab") + "apc.tsv";
  std::ofstream(input, std::ios::binary) << text;

  const CompareRun original = Compare(EncipheredFixture("group-all"), newSet_, Input());
  const CompareRun asGiven = Compare(EncipheredFixture("group-all"), newSet_, input,
                                     "--separator tab --encoding windows-1252");
  ASSERT_EQ(asGiven.status, 0) << asGiven.log;
  ASSERT_EQ(asGiven.changes.size(), original.changes.size()) << asGiven.log;
  for (std::size_t r = 1; r < original.changes.size(); ++r) {
    const CsvRow& header = original.changes.front();
    for (const char* column : {"Line", "SpellId", "Level", "Changed", "Old.HRG", "New.HRG"}) {
      EXPECT_EQ(Column(header, asGiven.changes[r], column),
                Column(header, original.changes[r], column))
          << column << " of row " << r;
    }
  }
  const CompareRun unconverted =
      Compare(EncipheredFixture("group-all"), newSet_, input, "--separator tab");
  EXPECT_EQ(unconverted.status, 1) << unconverted.log;
  EXPECT_NE(unconverted.log.find("UTF-8"), std::string::npos) << unconverted.log;
}

TEST_F(CompareCommandTest, WhyNamesTheTriggerEntryAndTheRuleThatChanged) {
  const CompareRun run = Compare(EncipheredFixture("group-all"), newSet_, Input(), "--why 5");
  ASSERT_EQ(run.status, 0) << run.log;
  for (const char* lines :
       {"why TL17B -> TL17C (2): spell APC-UNBUNDLED-MIX (",
        "    old: Entry: HRG \"TL17B\", rule set \"ALWAYS\" [TriggerAndRulesToHrg.csv.enc line "
        "59] -> held\n    new: Entry: HRG \"TL17C\", rule set \"ALWAYS\" "
        "[TriggerAndRulesToHrg.csv.enc line 59] -> held\n",
        "why TL11A -> TL11C (1): spell APC-PALLIATIVE-OTHER-WARD (",
        "threshold 3 [RuleDefs.csv.enc line 6] {\"Sum\":\"3\",\"Counted\":[\"N501=3\"]} -> held\n",
        "threshold 4 [RuleDefs.csv.enc line 6] {\"Sum\":\"3\",\"Counted\":[\"N501=3\"]} -> "
        "failed\n"}) {
    EXPECT_NE(run.printed.find(lines), std::string::npos) << lines << "in:\n" << run.printed;
  }
}

TEST_F(CompareCommandTest, IdenticalSetsMoveNothing) {
  for (const std::string& newSet : {sameTables_, EncipheredFixture("group-all")}) {
    const CompareRun run = Compare(EncipheredFixture("group-all"), newSet, Input());
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.changes.size(), 1u) << "the header only";
    EXPECT_NE(run.printed.find("spell HRGs moved: 0 of 16 (0.0%)\nno spell HRG moves"),
              std::string::npos)
        << run.printed;
    EXPECT_EQ(run.log.find("the same folder") != std::string::npos,
              newSet == EncipheredFixture("group-all"))
        << run.log;
  }
}

TEST_F(CompareCommandTest, BadInputIsNamedWithItsExitCode) {
  const std::string good = EncipheredFixture("group-all");
  const std::string missing = folder_ + "no-such-set/";
  const std::string empty = folder_ + "empty.csv";
  std::ofstream(empty, std::ios::binary) << "";
  const struct {
    std::string oldSet, newSet, input, extra;
    int status;
    std::string message;
  } cases[] = {
      {missing, good, Input(), "", 1, "cannot open the old set (--old " + missing + "): "},
      {good, missing, Input(), "", 1, "cannot open the new set (--new " + missing + "): "},
      {good, newSet_, empty, "", 1, empty + " is empty: a header row is needed"},
      {good, newSet_, Input(), "--report " + Quote(Input()), 2, "the input"},
  };
  for (const auto& test : cases) {
    const CompareRun run = Compare(test.oldSet, test.newSet, test.input, test.extra);
    EXPECT_EQ(run.status, test.status) << run.log;
    EXPECT_NE(run.log.find(test.message), std::string::npos) << test.message << "\nin:\n"
                                                             << run.log;
  }
}

}  // namespace
}  // namespace veltra::tool

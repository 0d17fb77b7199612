// `veltra group` over small CSV inputs, one table row per everyday mistake of an extract: what
// comes out (a few columns of each output row), the warnings with their lines, the errors file
// and the exit code. Every case also checks the row count: rows read = rows written + rows
// rejected, and every rejected row is in the errors file with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "support/fixtures.h"

namespace veltra::tool {
namespace {

using veltra::testing::EncipheredFixture;
using veltra::testing::FreshWorkFolder;
using veltra::testing::RunCommand;

using veltra::testing::Quote;

using veltra::testing::ReadFile;

std::vector<CsvRow> ParseCsv(const std::string& text) {
  std::vector<CsvRow> rows;
  if (text.empty()) return rows;
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  CsvReader reader(file);
  for (CsvRow row; reader.Next(row) != CsvReader::Status::kEnd;) rows.push_back(row);
  std::fclose(file);
  return rows;
}

// The named columns of every data row, joined with ",".
std::vector<std::string> Project(const std::vector<CsvRow>& rows,
                                 const std::vector<std::string>& columns) {
  std::vector<std::string> projected;
  if (rows.empty()) return projected;
  std::vector<std::size_t> at;
  for (const std::string& name : columns) {
    for (std::size_t column = 0; column < rows.front().size(); ++column) {
      if (rows.front()[column] == name) at.push_back(column);
    }
  }
  EXPECT_EQ(at.size(), columns.size()) << "a column is missing";
  for (std::size_t row = 1; row < rows.size(); ++row) {
    std::string text;
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (i > 0) text += ",";
      text += at[i] < rows[row].size() ? rows[row][at[i]] : "?";
    }
    projected.push_back(text);
  }
  return projected;
}

const char* const kNrdHeader = "SpellId,Id,RenalMod,RenalSite,RenalAccess,HBV,HCV,HIV,Age\n";

// One NRD row: hospital ("HOSP", ZR01A) or home ("HOME", ZR05A) haemodialysis.
std::string Nrd(const std::string& spellId, const std::string& id, const char* site = "HOSP") {
  return spellId + "," + id + ",HD," + site + ",AVF,NEG,NEG,NEG,63\n";
}

const char* const kApcHeader =
    "SpellId,Id,Age,SEX,CLASSPAT,ADMISORC,ADMIMETH,DISDEST,DISMETH,MAINSPEF,TRETSPEF,EpiDur,"
    "Diagnosis,Procedure_1\n";

std::string Apc(const std::string& spellId, const std::string& id, const char* sex = "2") {
  return spellId + "," + id + ",54," + sex + ",1,19,21,19,1,300,300,2,N301;E201,\n";
}

struct GroupCase {
  const char* name;
  const char* method;
  std::vector<std::string> inputs;  // the CSV text of each input file
  std::string options;              // "{file2}" stands for the second input's path
  int exitCode;
  uint64_t rowsRead;
  std::vector<std::string> output;    // SpellId,Id,Success,HRG of each output row
  std::vector<std::string> warnings;  // each found in standard error
  std::vector<std::string> errors;    // SpellId,Id,Line,Level,Field of each errors file row
};

const std::vector<GroupCase>& Cases() {
  static const std::vector<GroupCase> cases = {
      {"1: a spell past the method's published limit is grouped whole, with one warning",
       "NRD",
       {kNrdHeader + Nrd("A", "1") + Nrd("C", "1") + Nrd("C", "2", "HOME")},
       "",
       0,
       3,
       {"A,1,true,ZR01A", "C,1,true,ZR01A", "C,2,true,ZR05A"},
       {"veltra group: {file1}: lines 3-4: spell \"C\" has 2 rows, more than the 1 episode method "
        "NRD "
        "publishes as its limit; it is grouped whole and the method decides\n"},
       {}},
      {"1: a spell past --max-spell-rows is rejected whole",
       "NRD",
       {kNrdHeader + Nrd("A", "1") + Nrd("C", "1") + Nrd("C", "2") + Nrd("C", "3") + Nrd("D", "1")},
       "--max-spell-rows 2",
       1,
       5,
       {"A,1,true,ZR01A", "D,1,true,ZR01A"},
       {"veltra group: {file1}: lines 3-5: spell \"C\" has 3 rows, more than the 2 rows one spell "
        "may "
        "have; it is not grouped\n"},
       {"C,1,3,row,", "C,2,4,row,", "C,3,5,row,"}},
      {"2: an unterminated quote takes only its own row",
       "NRD",
       {kNrdHeader + Nrd("A", "1") + "B,1,\"HD,HOSP,AVF,NEG,NEG,NEG,63\n" + Nrd("C", "1") +
        Nrd("D", "1", "HOME")},
       "",
       1,
       4,
       {"A,1,true,ZR01A", "C,1,true,ZR01A", "D,1,true,ZR05A"},
       {"veltra group: {file1}: line 3: a quoted cell (cell 3) opened on line 3 is not closed "
        "before line "
        "4, which starts a row of its own; the row is not grouped\n"},
       {"B,1,3,row,"}},
      {"2: a quoted cell may span lines; one still open at the end is rejected",
       "NRD",
       {"Note," + std::string(kNrdHeader) + "\"two\nlines\"," + Nrd("A", "1") + "x," +
        Nrd("B", "1") + "\"open," + Nrd("C", "1")},
       "--carry Note",
       1,
       3,
       {"A,1,true,ZR01A", "B,1,true,ZR01A"},
       {"veltra group: {file1}: line 5: a quoted cell (cell 1) opened on line 5 is not closed "
        "before the "
        "end of the input; the row is not grouped\n"},
       {",,5,row,"}},
      {"2: a row with the wrong number of cells is rejected",
       "NRD",
       {kNrdHeader + Nrd("A", "1") + "B,1,HD,HOSP\n" + Nrd("C", "1")},
       "",
       1,
       3,
       {"A,1,true,ZR01A", "C,1,true,ZR01A"},
       {"veltra group: {file1}: line 3: the row has 4 cells where the header has 9; the row is not "
        "grouped\n"},
       {"B,1,3,row,"}},
      {"3: a misspelt item and a required item without a column draw warnings",
       "APC",
       {"SpellId,Id,Age,SEX,CLASSPAT,ADMISORC,ADMIMETH,DISDEST,DISMETH,MAINSPEF,TRETSPEF,EpiDur,"
        "Diagnoses,Procedure_1\n" +
        Apc("S1", "1")},
       "",
       0,
       1,
       {"S1,1,false,UZ01Z"},
       {"veltra group: {file1}: line 1: Diagnoses: not an item of APC; did you mean Diagnosis? It "
        "is "
        "carried to the output unchanged (--carry Diagnoses declares it; --strict refuses such a "
        "file)\n",
        "veltra group: {file1}: line 1: Diagnosis: an item APC requires, and no column gives it; "
        "every row "
        "is grouped without it; --strict refuses such a file\n"},
       {"S1,1,2,episode,Diagnosis"}},
      {"3: --strict refuses an input whose header draws a warning",
       "APC",
       {"SpellId,Id,Age,SEX,CLASSPAT,ADMISORC,ADMIMETH,DISDEST,DISMETH,MAINSPEF,TRETSPEF,EpiDur,"
        "Diagnoses,Procedure_1\n" +
        Apc("S1", "1")},
       "--strict",
       2,
       0,
       {},
       {"did you mean Diagnosis?",
        "veltra group: --strict: the header drew 2 warnings; nothing is grouped\n"},
       {}},
      {"4: a semicolon-separated file is sniffed and said so",
       "NRD",
       {"SpellId;Id;RenalMod;RenalSite;RenalAccess;HBV;HCV;HIV;Age\nA;1;HD;HOSP;AVF;NEG;NEG;NEG;"
        "63\n"
        "B;1;HD;HOME;AVF;NEG;NEG;NEG;63\n"},
       "",
       0,
       2,
       {"A,1,true,ZR01A", "B,1,true,ZR05A"},
       {"veltra group: {file1}: line 1: the columns are separated by \";\" (semicolon), as the "
        "header shows "
        "(--separator sets another)\n",
        "rows read: 2 (separator \";\") = 2 written + 0 rejected\n"},
       {}},
      {"4: --separator forces the separator",
       "NRD",
       {"SpellId\tId\tRenalMod\tRenalSite\tRenalAccess\tHBV\tHCV\tHIV\tAge\n"
        "A,1\t1\tHD\tHOSP\tAVF\tNEG\tNEG\tNEG\t63\n"},
       "--separator tab",
       0,
       1,
       {"A,1,1,true,ZR01A"},
       {"(separator tab)"},
       {}},
      {"5: a spell whose rows are not adjacent is refused after its first run",
       "APC",
       {kApcHeader + Apc("S1", "1") + Apc("S2", "1") + Apc("S1", "2", "1") + Apc("S3", "1")},
       "",
       1,
       4,
       {"S1,1,true,TK04C", "S2,1,true,TK04C", "S3,1,true,TK04C"},
       {"veltra group: {file1}: line 4: spell \"S1\" comes again after other rows: its rows on "
        "line 2 were "
        "grouped without these, which are not grouped (sort the input by SpellId, or give "
        "--unsorted to group every spell whole)\n"},
       {"S1,2,4,row,"}},
      {"5: --unsorted groups the spell whole, output in input order",
       "APC",
       {kApcHeader + Apc("S1", "1") + Apc("S2", "1") + Apc("S1", "2", "1") + Apc("S3", "1")},
       "--unsorted",
       0,
       4,
       {"S1,1,true,TK04C", "S2,1,true,TK04C", "S1,2,true,TK04C", "S3,1,true,TK04C"},
       {"rows read: 4"},
       {"S1,,2,spell,SEX"}},
      {"6: errors carry the line of their row, a blank SpellId too",
       "NRD",
       {kNrdHeader + Nrd("A", "1") + ",7,XX,HOSP,AVF,NEG,NEG,NEG,63\n"},
       "",
       0,
       2,
       {"A,1,true,ZR01A", ",7,false,UZ01Z"},
       {},
       {",7,3,episode,RenalMod"}},
      {"9: --plugin after the subcommand, and several inputs as one stream",
       "NRD",
       {kNrdHeader + Nrd("A", "1"), kNrdHeader + Nrd("B", "1", "HOME") + "C,1,HD\n"},
       "{file2} --plugin " + std::string(veltra::testing::PluginPath()),
       1,
       3,
       {"A,1,true,ZR01A", "B,1,true,ZR05A"},
       {"veltra group: {file2}: line 3: the row has 3 cells where the header has 9"},
       {"C,1,3,row,"}},
      {"9: a later input whose header differs stops the run before grouping",
       "NRD",
       {kNrdHeader + Nrd("A", "1"), "SpellId,Id\nB,1\n"},
       "{file2}",
       1,
       0,
       {},
       {"veltra group: {file2}: line 1: the header differs from that of "},
       {}},
  };
  return cases;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), to);
}

class GroupCasesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GroupCasesTest, OutputWarningsErrorsAndRowCounts) {
  const GroupCase& test = Cases()[GetParam()];
  SCOPED_TRACE(test.name);
  const std::string folder = FreshWorkFolder("group-cases-" + std::to_string(GetParam()));
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < test.inputs.size(); ++i) {
    paths.push_back(folder + "input-" + std::to_string(i + 1) + ".csv");
    std::ofstream(paths.back(), std::ios::binary) << test.inputs[i];
  }
  std::string options = test.options;
  if (paths.size() > 1) Replace(options, "{file2}", Quote(paths[1]));
  const std::string base = folder + "run";
  const int status =
      RunCommand(Quote(veltra::testing::ToolPath()) + " group --method " + test.method +
                 " --data " + Quote(EncipheredFixture("group-all")) + " --threads 2 " +
                 Quote(paths[0]) + " " + options + " -o " + Quote(base + ".out") + " --errors " +
                 Quote(base + ".errors") + " 2>" + Quote(base + ".log"));
  const std::string log = ReadFile(base + ".log");
  EXPECT_EQ(status, test.exitCode) << log;
  const std::vector<CsvRow> output = ParseCsv(ReadFile(base + ".out"));
  const std::vector<CsvRow> errors = ParseCsv(ReadFile(base + ".errors"));
  EXPECT_EQ(Project(output, {"SpellId", "Id", "Success", "HRG"}), test.output);
  EXPECT_EQ(Project(errors, {"SpellId", "Id", "Line", "Level", "Field"}), test.errors);
  for (std::string warning : test.warnings) {
    Replace(warning, "{file1}", paths[0]);
    if (paths.size() > 1) Replace(warning, "{file2}", paths[1]);
    EXPECT_NE(log.find(warning), std::string::npos) << warning << "\nin:\n" << log;
  }

  // Rows read = rows written + rows rejected; every rejected row is in the errors file.
  uint64_t rejectedInErrors = 0;
  for (const std::string& row : Project(errors, {"Level", "Line"})) {
    if (row.rfind("row,", 0) != 0) continue;
    ++rejectedInErrors;
    EXPECT_GT(std::stoul(row.substr(4)), 1u) << "a rejected row without its line";
  }
  const uint64_t written = output.empty() ? 0 : output.size() - 1;
  EXPECT_EQ(written + rejectedInErrors, test.rowsRead);
  if (test.rowsRead > 0) {
    const std::string counts = "rows read: " + std::to_string(test.rowsRead) + " (separator ";
    const std::size_t at = log.find(counts);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.find(')', at) + 1, log.find('\n', at) - log.find(')', at) - 1),
              " = " + std::to_string(written) + " written + " + std::to_string(rejectedInErrors) +
                  " rejected");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, GroupCasesTest,
                         ::testing::Range<std::size_t>(0, Cases().size()));

// The commands around grouping: a preparation that fails says what to do, and the exit codes of
// process and check. In `command`, {veltra} is the tool, {data} the enciphered group-all folder
// (with its "/"), {plain} the plain one, {empty-trimpoints} an enciphered copy whose Trimpoint
// table has no entries, {nrd} a small NRD input.
struct HostCase {
  const char* name;
  const char* command;
  int exitCode;
  std::vector<std::string> said;  // each found in standard output or error
  std::string neverSaid;
};

const std::vector<HostCase>& HostCases() {
  static const std::vector<HostCase> cases = {
      {"7: a wrong key is named as the likely cause, never shown",
       "VELTRA_REFERENCE_DATA_KEY=not-the-key {veltra} group --method NRD --data {data} {nrd}",
       1,
       {"ValidationLists.csv.enc does not decipher to CSV text: the reference data key is "
        "probably wrong (it is set with the environment variable VELTRA_REFERENCE_DATA_KEY or the "
        "key file VELTRA_REFERENCE_DATA_KEY_FILE names, or by the host with "
        "CS_SetReferenceDataKey)"},
       "not-the-key"},
      {"8: a folder without its trailing separator draws a hint",
       "{veltra} group --method NRD --data {data-no-slash} {nrd}",
       1,
       {"veltra: hint: the folder text is passed to the plug-in exactly as given and each file "
        "name is appended to it, so end it with a separator: --data {data-no-slash}/\n"},
       ""},
      {"8: a folder of plain tables draws a hint, for process too",
       "{veltra} process --data {plain} < /dev/null",
       1,
       {"veltra: hint: {plain} holds the plain table ValidationLists.csv but not its enciphered "
        "form ValidationLists.csv.enc: encipher the tables with `veltra refdata encrypt {plain} "
        "OUT/` and give --data OUT/\n"},
       ""},
      {"8: the hints for schema and check",
       "{veltra} schema --data {data-no-slash}; "
       "{veltra} check --data {data-no-slash}",
       1,
       {"veltra: hint: the folder text", "\nhint: the folder text"},
       ""},
      {"10: process answers every line after a failed preparation, then exits 1",
       "{veltra} process --data {data-no-slash} < {requests} > {replies}; status=$?; "
       "grep -c 'Unknown grouping method' {replies}; exit $status",
       1,
       {"\n2\n"},
       ""},
      {"11: check warns of a table with no entries",
       "{veltra} check --data {empty-trimpoints}",
       0,
       {"warning: Trimpoint.csv.enc loaded with no entries"},
       ""},
      {"11: check --strict fails on it",
       "{veltra} check --strict --data {empty-trimpoints}",
       1,
       {"error: Trimpoint.csv.enc loaded with no entries"},
       ""},
  };
  return cases;
}

std::string EmptyTrimpointFolder() {
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    const std::string plain = FreshWorkFolder("group-cases-empty-trimpoints-plain");
    for (const auto& entry :
         fs::directory_iterator(std::string(VELTRA_TEST_FIXTURES) + "/group-all")) {
      fs::copy_file(entry.path(), plain + entry.path().filename().string(),
                    fs::copy_options::overwrite_existing);
    }
    std::ofstream(plain + "Trimpoint.csv", std::ios::trunc);
    return veltra::testing::EncipherFolder(plain, "group-cases-empty-trimpoints");
  }();
  return folder;
}

class HostCasesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HostCasesTest, SaysWhatToDoAndExitsAsDocumented) {
  const HostCase& test = HostCases()[GetParam()];
  SCOPED_TRACE(test.name);
  const std::string folder = FreshWorkFolder("host-cases-" + std::to_string(GetParam()));
  std::ofstream(folder + "nrd.csv") << kNrdHeader << Nrd("A", "1");
  std::ofstream(folder + "requests.jsonl")
      << R"({"Group":"NRD","Spell":{"Id":"S1","Episodes":[{"Id":"1","RenalMod":"HD"}]}})"
         "\n"
      << R"({"Group":"APC","Spell":{"Id":"S2","Episodes":[]}})"
         "\n";
  const std::string data = EncipheredFixture("group-all");
  const std::string plain = std::string(VELTRA_TEST_FIXTURES) + "/group-all/";
  std::string command = test.command;
  const std::string dataNoSlash = data.substr(0, data.size() - 1);
  Replace(command, "{veltra}", Quote(veltra::testing::ToolPath()));
  Replace(command, "{data-no-slash}", Quote(dataNoSlash));
  Replace(command, "{data}", Quote(data));
  Replace(command, "{plain}", Quote(plain));
  Replace(command, "{nrd}", Quote(folder + "nrd.csv"));
  Replace(command, "{requests}", Quote(folder + "requests.jsonl"));
  Replace(command, "{replies}", Quote(folder + "replies.jsonl"));
  if (command.find("{empty-trimpoints}") != std::string::npos) {
    Replace(command, "{empty-trimpoints}", Quote(EmptyTrimpointFolder()));
  }
  std::string said;
  const int status = RunCommand("( " + command + " ) 2>&1", &said);
  said = "\n" + said;
  EXPECT_EQ(status, test.exitCode) << said;
  for (std::string text : test.said) {
    Replace(text, "{data-no-slash}", dataNoSlash);
    Replace(text, "{plain}", plain);
    EXPECT_NE(said.find(text), std::string::npos) << text << "\nin:" << said;
  }
  if (!test.neverSaid.empty()) {
    EXPECT_EQ(said.find(test.neverSaid), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, HostCasesTest,
                         ::testing::Range<std::size_t>(0, HostCases().size()));

}  // namespace
}  // namespace veltra::tool

// `veltra explain` and `veltra group --explain` end to end on the demo tables: the tree and the
// document, the exit codes and messages, and traces written beside a batch's output.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace veltra::testing {
namespace {

using veltra::testing::ReadFile;

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ExplainCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new std::string(EncipherFolder(std::string(SourceDir()) + "/data/demo/reference",
                                           "explain-demo-" + std::to_string(getpid())));
  }
  static void TearDownTestSuite() { delete data_; }

  // Runs `veltra ARGUMENTS` with standard error joined to what it prints.
  static int Veltra(const std::string& arguments, std::string& output) {
    std::string command(1, '\'');
    command += ToolPath();
    command += "' ";
    command += arguments;
    command += " 2>&1";
    return RunCommand(command, &output);
  }
  static std::string Demo(const std::string& file) {
    return std::string(SourceDir()) + "/data/demo/activity/" + file;
  }
  static std::string FirstLine(const std::string& file) { return Lines(ReadFile(Demo(file)))[0]; }

  static std::string* data_;
};

std::string* ExplainCommandTest::data_ = nullptr;

TEST_F(ExplainCommandTest, PrintsTheReplyThenTheTraceAsATree) {
  const std::string work = FreshWorkFolder("explain-tree");
  WriteFile(work + "request.json", FirstLine("nrd.jsonl"));
  std::string output;
  ASSERT_EQ(Veltra("explain --data " + *data_ + " " + work + "request.json", output), 0) << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("Reply  {\"Success\":true,\"Id\":\"NRD-HOSPITAL\"", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Request  grouping method \"NRD\"", 0), 0u);
  EXPECT_NE(output.find("\n  FindTrigger  stage \"Renal\", code type \"RenalMod\", code \"HD\""),
            std::string::npos);
  EXPECT_NE(output.find("\n    Entry  HRG \"ZR01A\", rule set \"ALWAYS\"  "
                        "(TriggerAndRulesToHrg.csv.enc line 239)  -> held"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find('\033'), std::string::npos) << "no colour off a terminal";
}

TEST_F(ExplainCommandTest, JsonGivesOneTraceDocumentPerRequestLine) {
  std::string output;
  ASSERT_EQ(Veltra("explain --json --data " + *data_ + " - < '" + Demo("em.jsonl") + "'", output),
            0)
      << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), Lines(ReadFile(Demo("em.jsonl"))).size());
  for (const std::string& line : lines) {
    rapidjson::Document document;
    document.Parse(line.c_str());
    ASSERT_TRUE(document.IsObject()) << line.substr(0, 100);
    EXPECT_EQ(std::string(document["Trace"]["Format"].GetString()), "VeltraTrace");
  }
}

TEST_F(ExplainCommandTest, MessagesNameTheFileLineAndWhatToDo) {
  const std::string work = FreshWorkFolder("explain-messages");
  const std::string two = work + "two.jsonl";
  WriteFile(two, FirstLine("nrd.jsonl") + "\n{\"Group\":\"NRD\"}\n");
  std::string refused = "veltra: ";
  refused += two;
  refused +=
      " line 2: the request is not a grouping request, so the reply is {}: give a JSON "
      "object with \"Group\" and \"Spell\"";
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"explain --data " + *data_ + " " + two, 1, refused},
      {"explain --data " + *data_ + " " + work + "missing.json", 1,
       "veltra: cannot read " + work + "missing.json"},
      {"explain --data " + work + "nowhere/ " + work + "two.jsonl", 1,
       "veltra: cannot open the reference data " + work + "nowhere/: "},
      {"explain --data " + *data_ + " - < /dev/null", 1, "holds no request"},
      {"explain " + work + "two.jsonl", 2, "--data is required"},
      {"explain --max-events 0 --data " + *data_, 2, "--max-events"},
  };
  for (const Case& test : cases) {
    std::string output;
    EXPECT_EQ(Veltra(test.arguments, output), test.status) << test.arguments << "\n" << output;
    EXPECT_NE(output.find(test.message), std::string::npos) << test.arguments << "\n" << output;
  }
  std::string help;
  EXPECT_EQ(Veltra("explain --help", help), 0);
  EXPECT_NE(help.find("Exit codes: 0"), std::string::npos) << help;
}

TEST_F(ExplainCommandTest, AnEventLimitIsShownAsTruncated) {
  std::string output;
  ASSERT_EQ(Veltra("explain --max-events 5 --data " + *data_ + " - < '" + Demo("nrd.jsonl") + "'",
                   output),
            0);
  EXPECT_NE(output.find("Truncated  the trace stopped at its limit of 5 events"), std::string::npos)
      << output;
}

TEST_F(ExplainCommandTest, GroupWritesTheTracesOfChosenSpellsBesideItsOutput) {
  const std::string work = FreshWorkFolder("explain-group");
  std::string input(1, '\'');
  input += Demo("apc-extract.csv");
  input += '\'';
  std::string plain;
  std::string traced;
  ASSERT_EQ(Veltra("group --method APC --carry Note --data " + *data_ + " -o " + work +
                       "plain.csv " + input,
                   plain),
            0)
      << plain;
  ASSERT_EQ(Veltra("group --method APC --carry Note --data " + *data_ + " -o " + work +
                       "traced.csv --explain APC-BURN --explain APC-SPELL3 --explain NOPE " + input,
                   traced),
            0)
      << traced;
  EXPECT_EQ(ReadFile(work + "traced.csv"), ReadFile(work + "plain.csv"));
  EXPECT_NE(traced.find("--explain NOPE: no spell with that SpellId was grouped"),
            std::string::npos);
  EXPECT_NE(traced.find("traces of 2 spells written to " + work + "traced.csv.traces.jsonl"),
            std::string::npos)
      << traced;
  const std::vector<std::string> lines = Lines(ReadFile(work + "traced.csv.traces.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  std::vector<std::string> spells;
  for (const std::string& line : lines) {
    rapidjson::Document document;
    document.Parse(line.c_str());
    ASSERT_TRUE(document.IsObject());
    spells.emplace_back(document["SpellId"].GetString());
    EXPECT_GT(document["Line"].GetUint64(), 1u);
    EXPECT_EQ(std::string(document["Reply"]["Id"].GetString()), spells.back());
    EXPECT_GT(document["Trace"]["EventCount"].GetUint64(), 10u);
  }
  EXPECT_EQ(spells, (std::vector<std::string>{"APC-SPELL3", "APC-BURN"}));
}

// The key of the run (from its variable or --key-file, which the command takes out of its
// environment) also opens the groupers that explain, group --explain and check use.
TEST_F(ExplainCommandTest, AnotherKeyOpensTheTracedGrouperToo) {
  const std::string work = FreshWorkFolder("explain-key");
  const std::string key = "VELTRA_REFERENCE_DATA_KEY=another-key-17 ";
  std::string output;
  ASSERT_EQ(RunCommand(key + "'" + ToolPath() + "' refdata encrypt '" + SourceDir() +
                           "/data/demo/reference/' '" + work + "ref/' 2>&1",
                       &output),
            0)
      << output;
  WriteFile(work + "request.json", FirstLine("nrd.jsonl"));
  const std::string run = key + "'" + ToolPath() + "' ";
  EXPECT_EQ(
      RunCommand(run + "explain --data " + work + "ref/ " + work + "request.json 2>&1", &output), 0)
      << output;
  EXPECT_EQ(RunCommand(run + "check --data " + work + "ref/ 2>&1", &output), 0) << output;
  EXPECT_EQ(RunCommand(run + "group --method APC --data " + work + "ref/ --explain APC-SPELL3 '" +
                           Demo("apc-extract.csv") + "' -o " + work + "out.csv 2>&1",
                       &output),
            0)
      << output;
  EXPECT_EQ(Lines(ReadFile(work + "out.csv.traces.jsonl")).size(), 1u);
}

}  // namespace
}  // namespace veltra::testing

// The bundled demo: its reference tables prepare every grouping method, and its sample requests
// keep grouping to the results that data/demo/activity/expected.csv gives, so that neither the
// tables nor the samples can rot unnoticed.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "veltra/plugin.h"

namespace veltra {
namespace {

const char* const kSampleFiles[] = {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"};

std::string DemoFolder() {
  static const std::string folder =
      testing::EncipherFolder(std::string(testing::SourceDir()) + "/data/demo/reference",
                              "demo-" + std::to_string(getpid()));
  return folder;
}

std::vector<std::string> SampleLines(const std::string& file) {
  std::ifstream in(std::string(testing::SourceDir()) + "/data/demo/activity/" + file + ".jsonl");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The sample request of one record, found by the spell's "Id".
std::string SampleRequest(const std::string& file, const std::string& record) {
  for (const std::string& line : SampleLines(file)) {
    if (line.find("\"Spell\":{\"Id\":\"" + record + "\"") != std::string::npos) return line;
  }
  ADD_FAILURE() << "no sample " << record << " in " << file << ".jsonl";
  return {};
}

std::string Text(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject() || !object.HasMember(name) || !object[name].IsString()) return "(none)";
  return object[name].GetString();
}

std::string Texts(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject() || !object.HasMember(name) || !object[name].IsArray()) return "";
  std::string joined;
  for (const auto& value : object[name].GetArray()) {
    if (!joined.empty()) joined += " ";
    joined += value.IsString() ? value.GetString() : "?";
  }
  return joined;
}

class DemoData : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CS_Prepare(DemoFolder().c_str())) << CS_LastError(); }

  rapidjson::Document Group(const std::string& file, const std::string& record) {
    rapidjson::Document reply;
    reply.Parse(testing::ProcessRequest(SampleRequest(file, record)).c_str());
    EXPECT_FALSE(reply.HasParseError());
    EXPECT_TRUE(reply.IsObject() && reply.HasMember("Episodes")) << record;
    return reply;
  }
};

TEST_F(DemoData, EverySampleIsGroupedByItsMethod) {
  for (const char* file : kSampleFiles) {
    std::vector<std::string> lines = SampleLines(file);
    EXPECT_FALSE(lines.empty()) << file;
    for (const std::string& line : lines) {
      std::string reply = testing::ProcessRequest(line);
      EXPECT_NE(reply, "{}") << line;
      EXPECT_EQ(reply.find("\"PLUGIN\""), std::string::npos) << reply;
    }
  }
}

struct Expected {
  const char* file;
  const char* record;
  const char* spellHrg;                // "(none)" when the method hides the spell's output
  std::vector<std::string> hrgs;       // one per episode
  std::vector<std::string> unbundled;  // "UnbundledHRG" per episode, where the method has it
};

TEST_F(DemoData, KeySamplesGroupAsDescribed) {
  const std::vector<Expected> cases = {
      {"apc", "APC-SPELL3", "TD11A", {"TD05B", "TD11A", "TD31C"}, {"", "", "OH12Z*4"}},
      {"apc", "APC-CHEMO", "TO12A", {"TO12A"}, {"OC01Z OC97Z OC12Z"}},
      {"apc", "APC-CT-CONTRAST", "TD11B", {"TD11B"}, {"OI21A"}},
      {"apc", "APC-COMBINATION", "TC26Z", {"TC26Z"}, {""}},
      {"apc", "APC-BURN", "TS03A", {"TS03A"}, {""}},
      {"apc", "APC-BURN-NO-AREA", "UZ01Z", {"UZ01Z"}, {""}},
      {"apc", "APC-TRAUMA", "TT01A", {"TT01A"}, {""}},
      {"apc", "APC-DIED-SAME-DAY", "TX11Z", {"TX11Z"}, {""}},
      {"apc", "APC-UNBUNDLED-MIX", "TL17B", {"TL17B"}, {"OA40Z OD01Z OR40Z OR21Z OK01A"}},
      {"apc", "APC-POORLY-CODED-PROCEDURE", "UZ01Z", {"UZ01Z"}, {""}},
      {"apc", "APC-PALLIATIVE", "TL17B", {"TL17B"}, {"OP01A*5"}},
      {"apc", "APC-PALLIATIVE-OTHER-WARD", "TL11A", {"TL11A"}, {"OP02A*3"}},
      {"apc", "APC-INVALID-DIAGNOSIS", "UZ01Z", {"UZ01Z"}, {""}},
      {"apc", "APC-INCONSISTENT-SEX", "UZ01Z", {"TK04C", "TK04C"}, {"", ""}},
      {"acc", "ACC-LEVEL3", "(none)", {"ZA03Z"}, {}},
      {"acc", "ACC-UNIT-NOT-GROUPED", "(none)", {"UZ01Z"}, {}},
      {"pcc", "PCC-CARDIAC", "(none)", {"XB14Z", "XB19Z"}, {}},
      {"ncc", "NCC-SUPPLEMENTARY", "(none)", {"ZN06Z", "ZN01Z"}, {}},
      {"ncc", "NCC-WRONG-CODE", "(none)", {"UZ01Z"}, {}},
      {"nac", "NAC-FIRST", "(none)", {"WF01B"}, {""}},
      {"nac", "NAC-TEAM-FOLLOW-UP", "(none)", {"WF02A"}, {""}},
      {"nac", "NAC-PROCEDURE", "(none)", {"TS43C"}, {""}},
      {"nac", "NAC-CHEMO", "(none)", {"WF01A"}, {"OC12Z"}},
      {"nac", "NAC-PALLIATIVE", "(none)", {"WF01B"}, {"OP03A*1"}},
      {"nac", "NAC-DIETETICS", "(none)", {"OW04Z"}, {""}},
      {"em", "EM-PLASTER", "(none)", {"ZE04Z"}, {}},
      {"em", "EM-DEAD-ON-ARRIVAL", "(none)", {"ZE99Z"}, {}},
      {"em", "EM-NOTHING-RECORDED", "(none)", {"UZ01Z"}, {}},
      {"nrd", "NRD-HOME", "(none)", {"ZR05A"}, {}},
      {"nrd", "NRD-VIRUS", "(none)", {"ZR02A"}, {}},
      {"nrd", "NRD-UNKNOWN-MODALITY", "(none)", {"UZ01Z"}, {}},
  };
  for (const Expected& expected : cases) {
    SCOPED_TRACE(expected.record);
    rapidjson::Document reply = Group(expected.file, expected.record);
    if (!reply.IsObject() || !reply.HasMember("Episodes")) continue;
    EXPECT_EQ(Text(reply, "HRG"), expected.spellHrg);
    const auto& episodes = reply["Episodes"];
    ASSERT_EQ(episodes.Size(), expected.hrgs.size());
    for (rapidjson::SizeType i = 0; i < episodes.Size(); ++i) {
      EXPECT_EQ(Text(episodes[i], "HRG"), expected.hrgs[i]) << "episode " << i + 1;
      if (i < expected.unbundled.size()) {
        EXPECT_EQ(Texts(episodes[i], "UnbundledHRG"), expected.unbundled[i]) << "episode " << i + 1;
      }
    }
  }
}

TEST_F(DemoData, LongPaediatricStayMovesToTheLongStayCodeFromDay91) {
  rapidjson::Document reply = Group("pcc", "PCC-95-DAYS");
  ASSERT_TRUE(reply.IsObject() && reply.HasMember("Episodes"));
  const auto& days = reply["Episodes"];
  ASSERT_EQ(days.Size(), 95u);
  for (rapidjson::SizeType day = 0; day < days.Size(); ++day) {
    EXPECT_EQ(Text(days[day], "HRG"), day < 90 ? "XB06Z" : "XB16Z") << "day " << day + 1;
  }
}

TEST_F(DemoData, LongHipStayHasExcessBedDays) {
  rapidjson::Document reply = Group("apc", "APC-HIP-LONG-STAY");
  ASSERT_TRUE(reply.IsObject() && reply.HasMember("Episodes"));
  const auto& episode = reply["Episodes"][0];
  EXPECT_EQ(Text(episode, "HRG"), "TM52A");
  int trimpoint = std::stoi(Text(episode, "Trimpoint"));
  EXPECT_EQ(Text(episode, "ExcessBeddays"), std::to_string(14 - trimpoint));
}

TEST_F(DemoData, AdultCriticalCareReportsItsDaysAndFlag) {
  rapidjson::Document reply = Group("acc", "ACC-TOO-MANY-DAYS");
  ASSERT_TRUE(reply.IsObject() && reply.HasMember("Episodes"));
  const auto& episode = reply["Episodes"][0];
  EXPECT_EQ(Text(episode, "Calc_CC_Days"), "3");
  EXPECT_EQ(Text(episode, "Flag"), "F");
}

// A path quoted for the shell.
std::string Quoted(const std::string& path) {
  std::string quoted;
  quoted += '\'';
  quoted += path;
  quoted += '\'';
  return quoted;
}

// The readable table that scripts/demo prints, from the replies `veltra process` writes.
TEST(DemoTable, PrintsOneLinePerRecordWithEpisodeRunsAndErrors) {
  const std::string tool = Quoted(testing::ToolPath());
  const std::string requests =
      Quoted(std::string(testing::SourceDir()) + "/data/demo/activity/pcc.jsonl");
  const std::string replies =
      Quoted(testing::FreshWorkFolder("demo-table-" + std::to_string(getpid())) + "replies.jsonl");
  ASSERT_EQ(testing::RunCommand(tool + " process --data " + Quoted(DemoFolder()) + " < " +
                                requests + " > " + replies),
            0);
  std::string table;
  ASSERT_EQ(testing::RunCommand(tool + " table " + requests + " " + replies, &table), 0);
  EXPECT_NE(table.find("PCC-95-DAYS"), std::string::npos) << table;
  EXPECT_NE(table.find("1-90:XB06Z  91-95:XB16Z"), std::string::npos) << table;
  EXPECT_NE(table.find("error (episode 1): CCDate is invalid \"20170230\""), std::string::npos)
      << table;
  EXPECT_EQ(testing::RunCommand(tool + " table " + requests + " /dev/null 2>/dev/null"), 1);
}

// What the demo cases are there to show is in the table, beside the expected result: the long
// stay of the hip case, the "F" flag of the adult critical care period with too many days.
TEST(DemoTable, ShowsInputsTrimpointsFlagsAndTheExpectedResult) {
  const std::string tool = Quoted(testing::ToolPath());
  const std::string activity = std::string(testing::SourceDir()) + "/data/demo/activity/";
  const std::string folder = testing::FreshWorkFolder("demo-table-all-" + std::to_string(getpid()));
  const std::string requests = Quoted(folder + "requests.jsonl");
  const std::string replies = Quoted(folder + "replies.jsonl");
  ASSERT_EQ(testing::RunCommand("cat " + Quoted(activity + "apc.jsonl") + " " +
                                Quoted(activity + "acc.jsonl") + " > " + requests),
            0);
  ASSERT_EQ(testing::RunCommand(tool + " process --data " + Quoted(DemoFolder()) + " < " +
                                requests + " > " + replies),
            0);
  std::string table;
  ASSERT_EQ(testing::RunCommand(tool + " table " + requests + " " + replies + " --expected " +
                                    Quoted(activity + "expected.csv"),
                                &table),
            0);
  for (const char* shown :
       {"GroupingMethodFlag, how the HRG was found", "counted from 1",
        "1:TM52A(P) trimpoint 7, 7 excess bed days; spell trimpoint 11, 3 excess bed days\n"
        "    input 1: Diagnosis M301 C201 E201; Procedure J411 Z811 Z952; EpiDur 14; ADMIMETH 11\n"
        "    expected: TM52A (P), trimpoint 7, 7 excess bed days\n",
        "1:ZA03Z 3 days flag F\n", "    expected: ZA03Z, flag F\n", "\"Q999\" at position 1\n"}) {
    EXPECT_NE(table.find(shown), std::string::npos) << shown << "\nin:\n" << table;
  }
}

}  // namespace
}  // namespace veltra

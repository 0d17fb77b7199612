// The non-admitted consultations method end to end through the grouper CS_Process uses, on the
// small "nac-basic" fixture, and the refusal of a processor that was never initialised.
#include "modes/nac_processor.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/fixture_set.h"
#include "support/fixtures.h"
#include "veltra/plugin.h"

namespace veltra {
namespace {

// One attendance: the items of a valid request unless a test changes them (an empty text in
// `items` removes the item from the request).
struct Attendance {
  std::map<std::string, std::string> items = {
      {"Age", "30"}, {"SEX", "1"}, {"MAINSPEF", "100"}, {"TRETSPEF", "100"}, {"FIRSTATT", "1"}};
  std::vector<std::string> procedures;

  Attendance& With(const std::string& name, const std::string& value) {
    items[name] = value;
    return *this;
  }
  Attendance& Without(const std::string& name) { return With(name, ""); }
  Attendance& Procedures(std::vector<std::string> codes) {
    procedures = std::move(codes);
    return *this;
  }

  std::string Request() const {
    std::string episode = R"({"Id":"1")";
    for (const auto& [name, value] : items) {
      if (!value.empty()) episode += ",\"" + name + "\":\"" + value + "\"";
    }
    episode += R"(,"Procedure":[)";
    for (std::size_t i = 0; i < procedures.size(); ++i) {
      episode += (i ? ",\"" : "\"") + procedures[i] + "\"";
    }
    episode += "]}";
    return R"({"Group":"NAC","ExtraEpisodeItems":["ProcedureOld"],"Spell":{"Episodes":[)" +
           episode + "]}}";
  }
};

// The reply of one attendance, read back.
struct Outcome {
  rapidjson::Document reply;
  const rapidjson::Value* episode = nullptr;

  explicit Outcome(const Attendance& attendance) {
    std::string text = testing::ProcessWithFixtureSet(attendance.Request());
    reply.Parse(text.c_str());
    if (!reply.HasParseError() && reply.HasMember("Episodes") && reply["Episodes"].Size() == 1) {
      episode = &reply["Episodes"][0];
    }
  }
  bool success() const { return (*episode)["Success"].GetBool(); }
  bool spellSuccess() const { return reply["Success"].GetBool(); }
  // The item's text, or "(absent)".
  std::string Item(const char* name) const {
    if (!episode->HasMember(name)) return "(absent)";
    return (*episode)[name].GetString();
  }
  std::vector<std::string> Array(const char* name) const {
    std::vector<std::string> values;
    if (!episode->HasMember(name)) return values;
    for (const auto& value : (*episode)[name].GetArray()) values.emplace_back(value.GetString());
    return values;
  }
  const rapidjson::Value& Errors() const { return (*episode)["Errors"]; }
};

using Codes = std::vector<std::string>;

class NACProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The other methods may find this fixture incomplete; NAC must not.
    testing::UseFixtureSet(testing::EncipheredFixture("nac-basic"));
    const ModeRegistry& modes = testing::FixtureSet().modes();
    auto nac = modes.find("NAC");
    ASSERT_NE(nac, modes.end());
    ASSERT_EQ(nac->second->InitialiseProblem(), "");
  }
};

TEST_F(NACProcessorTest, ConsultationHRGByFirstAttendanceAndX622OrX623) {
  struct Case {
    const char* firstAttendance;
    Codes procedures;
    const char* expected;
  } cases[] = {
      {"1", {}, "WF01B"},       {"2", {}, "WF01A"},
      {"3", {}, "WF01D"},       {"4", {}, "WF01C"},
      {"1", {"X622"}, "WF02B"}, {"2", {"X622"}, "WF02A"},
      {"3", {"X623"}, "WF02D"}, {"4", {"X623"}, "WF02C"},
      {"1", {"X624"}, "WF01B"}, {"3", {"A01", "X623"}, "AA01A"},
  };
  for (const Case& c : cases) {
    Outcome outcome(Attendance().With("FIRSTATT", c.firstAttendance).Procedures(c.procedures));
    ASSERT_NE(outcome.episode, nullptr);
    const std::string what = std::string(c.firstAttendance) + " " + c.expected;
    EXPECT_TRUE(outcome.success()) << what;
    EXPECT_TRUE(outcome.spellSuccess()) << what;
    EXPECT_EQ(outcome.Item("HRG"), c.expected) << what;
    EXPECT_EQ(outcome.Item("GroupingMethodFlag"), c.expected[0] == 'W' ? "O" : "P") << what;
    EXPECT_EQ(outcome.Item("ALT_HRG"), "(absent)") << what;
  }
}

TEST_F(NACProcessorTest, RulesDecideInTheirOrder) {
  // MAINSPEF 650 makes the default trigger hold. X625 and X627 are ranked "X62" codes whose
  // procedure triggers need the code itself, so they never give a procedure HRG of their own.
  struct Case {
    const char* what;
    Attendance attendance;
    const char* hrg;
    const char* flag;
    const char* dgvp;
  } cases[] = {
      {"errors first", Attendance().Without("FIRSTATT").With("MAINSPEF", "650").Procedures({"A01"}),
       "UZ01Z", "U", "A01"},
      {"procedure HRG over the ranked X62 code",
       Attendance().With("MAINSPEF", "650").Procedures({"X627", "A01"}), "AA01A", "P", "A01"},
      {"ranked X62 code over the default",
       Attendance().With("MAINSPEF", "650").Procedures({"X625", "X627"}), "WH27A", "P", "X627"},
      {"the only ranked X62 code", Attendance().Procedures({"X625"}), "WH25A", "P", "X625"},
      {"the best X62 code has no trigger: default",
       Attendance().With("MAINSPEF", "650").Procedures({"X625", "X626"}), "WF99G", "G", "X626"},
      {"the best X62 code has no trigger: consultation", Attendance().Procedures({"X625", "X626"}),
       "WF01B", "O", "X626"},
      {"default over the consultation HRG",
       Attendance().With("MAINSPEF", "650").Procedures({"X622"}), "WF99G", "G", "(absent)"},
  };
  for (const Case& c : cases) {
    Outcome outcome(c.attendance);
    ASSERT_NE(outcome.episode, nullptr) << c.what;
    EXPECT_EQ(outcome.Item("HRG"), c.hrg) << c.what;
    EXPECT_EQ(outcome.Item("GroupingMethodFlag"), c.flag) << c.what;
    EXPECT_EQ(outcome.Item("DGVP"), c.dgvp) << c.what;
  }
}

TEST_F(NACProcessorTest, AnInvalidAttendanceIsUZ01ZWithAnEmptyAlternative) {
  Outcome outcome(Attendance().Without("FIRSTATT"));
  ASSERT_NE(outcome.episode, nullptr);
  EXPECT_FALSE(outcome.success());
  EXPECT_FALSE(outcome.spellSuccess());
  EXPECT_EQ(outcome.Item("HRG"), "UZ01Z");
  EXPECT_EQ(outcome.Item("GroupingMethodFlag"), "U");
  EXPECT_EQ(outcome.Item("ALT_HRG"), "");
  ASSERT_EQ(outcome.Errors().Size(), 1u);
  EXPECT_STREQ(outcome.Errors()[0]["Field"].GetString(), "FIRSTATT");
  EXPECT_STREQ(outcome.Errors()[0]["Message"].GetString(), "is blank");
}

TEST_F(NACProcessorTest, UnbundledHRGsWithDayCounts) {
  struct Case {
    const char* what;
    Attendance attendance;
    Codes unbundled;
    const char* hrg;
  } cases[] = {
      {"a consumed procedure leaves the consultation HRG",
       Attendance().Procedures({"X701"}),
       {"SB01Z"},
       "WF01B"},
      {"the next procedure still groups",
       Attendance().Procedures({"X701", "A01"}),
       {"SB01Z"},
       "AA01A"},
      {"lower case is upper-cased first", Attendance().Procedures({"x701"}), {"SB01Z"}, "WF01B"},
      {"UChem1 before UChem2", Attendance().Procedures({"X702"}), {"SB02Z"}, "WF01B"},
      {"URad before URadiot1", Attendance().Procedures({"X703"}), {"RA01Z"}, "WF01B"},
      {"rehabilitation days",
       Attendance().With("REHABILITATIONDAYS", "4").Procedures({"U501"}),
       {"VC01Z*4"},
       "WF01B"},
      {"rehabilitation days 0",
       Attendance().With("REHABILITATIONDAYS", "0").Procedures({"U501"}),
       {"VC01Z*1"},
       "WF01B"},
      {"rehabilitation days absent", Attendance().Procedures({"U501"}), {"VC01Z*1"}, "WF01B"},
      {"a combined code", Attendance().Procedures({"X711", "X712"}), {"XD01Z"}, "WF01B"},
      {"SPC days", Attendance().With("TRETSPEF", "315").With("SPCDAYS", "5"), {"SD01A*5"}, "WF01B"},
      {"SPC days 0",
       Attendance().With("TRETSPEF", "315").With("SPCDAYS", "0"),
       {"SD01A*1"},
       "WF01B"},
      {"procedures, then SPC, and no specialty stage",
       Attendance().With("TRETSPEF", "315").Procedures({"X701", "X702"}),
       {"SB01Z", "SB02Z", "SD01A*1"},
       "WF01B"},
      {"SPC UZ99 adds nothing",
       Attendance().With("TRETSPEF", "300").With("SPCDAYS", "5"),
       {},
       "WF01B"},
  };
  for (const Case& c : cases) {
    Outcome outcome(c.attendance);
    ASSERT_NE(outcome.episode, nullptr) << c.what;
    EXPECT_TRUE(outcome.success()) << c.what;
    EXPECT_EQ(outcome.Array("UnbundledHRG"), c.unbundled) << c.what;
    EXPECT_EQ(outcome.Item("HRG"), c.hrg) << c.what;
  }
}

TEST_F(NACProcessorTest, ProcedureOldKeepsTheCodesAsReceivedAndTriggeringPlusCodes) {
  Outcome combined(Attendance().Procedures({"x711", "X712", "X7+1"}));
  ASSERT_NE(combined.episode, nullptr);
  EXPECT_EQ(combined.Array("UnbundledHRG"), (Codes{"XD01Z", "XD02Z"}));
  EXPECT_EQ(combined.Array("ProcedureOld"), (Codes{"X711", "X712", "X7+1", "X7+1"}));
}

TEST_F(NACProcessorTest, UnbundledErrorGroupsReportTheirPosition) {
  struct Case {
    Codes procedures;
    const char* value;
    const char* message;
  } cases[] = {
      {{"A01", "X709"}, "X709", "UZ05 - Invalid procedure for Casemix grouping purposes"},
      {{"", "X710"}, "X710", "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
  };
  for (const Case& c : cases) {
    Outcome outcome(Attendance().Procedures(c.procedures));
    ASSERT_NE(outcome.episode, nullptr) << c.value;
    EXPECT_FALSE(outcome.success()) << c.value;
    EXPECT_FALSE(outcome.spellSuccess()) << c.value;
    EXPECT_EQ(outcome.Item("HRG"), "UZ01Z") << c.value;
    EXPECT_EQ(outcome.Item("GroupingMethodFlag"), "U") << c.value;
    EXPECT_EQ(outcome.Item("ALT_HRG"), "") << c.value;
    EXPECT_EQ(outcome.Array("UnbundledHRG"), Codes{"UZ01Z"}) << c.value;
    ASSERT_EQ(outcome.Errors().Size(), 1u) << c.value;
    const auto& error = outcome.Errors()[0];
    EXPECT_STREQ(error["Field"].GetString(), "Procedure");
    EXPECT_STREQ(error["Message"].GetString(), c.message);
    EXPECT_STREQ(error["Value"].GetString(), c.value);
    EXPECT_STREQ(error["Index"].GetString(), "1");
  }
}

TEST_F(NACProcessorTest, ASpellWithoutAttendancesIsNotSuccessful) {
  EXPECT_EQ(testing::ProcessWithFixtureSet(R"({"Group":"NAC","Spell":{"Id":"S"}})"),
            R"({"Success":false,"Id":"S","Episodes":[]})");
}

TEST(NACProcessorPartlyInitialised, GroupsEveryAttendanceAsUZ01ZWithoutAnInternalError) {
  // The "nac-basic" tables without the "Approach" and "Site" lists: Initialise stops after the
  // validator, so attendances are checked but the unbundling is not ready and fails them.
  namespace fs = std::filesystem;
  const fs::path source = fs::path(testing::SourceDir()) / "tests/fixtures/nac-basic";
  const std::string plain = testing::FreshWorkFolder("nac-no-qualifiers-plain");
  fs::copy(source, plain, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ifstream lists(source / "Lists.csv");
  std::ofstream kept(fs::path(plain) / "Lists.csv", std::ios::trunc);
  for (std::string line; std::getline(lists, line);) {
    if (!line.starts_with("Approach,") && !line.starts_with("Site,")) kept << line << '\n';
  }
  kept.close();
  testing::UseFixtureSet(testing::EncipherFolder(plain, "nac-no-qualifiers"));
  EXPECT_NE(testing::FixtureSet().modes().at("NAC")->InitialiseProblem(), "");
  Outcome outcome(Attendance().Procedures({"X701"}));
  ASSERT_NE(outcome.episode, nullptr);
  EXPECT_FALSE(outcome.spellSuccess());
  EXPECT_FALSE(outcome.reply.HasMember("Errors"));  // Group did not fail
  // Field lists are those of an earlier successful Initialise, if any.
  if (outcome.episode->HasMember("HRG")) {
    EXPECT_EQ(outcome.Item("HRG"), "UZ01Z");
  }
}

TEST(NACProcessor, NeverInitialisedRefusesEverySpell) {
  NACProcessor processor;
  SpellRecord spell;
  spell.episodes.emplace_back().SetItem("FIRSTATT", "1");
  EXPECT_FALSE(processor.Group(spell));
  EXPECT_FALSE(spell.success);
  ASSERT_EQ(spell.errors.size(), 1u);
  EXPECT_EQ(spell.errors[0].field, "PLUGIN");
  EXPECT_EQ(spell.errors[0].code, ErrorCode::kMessage);
  EXPECT_EQ(spell.errors[0].text, "NAC Processor has not been initalised");
  EXPECT_EQ(spell.episodes[0].items.size(), 1u);
  EXPECT_TRUE(processor.OutputEpisodeFields().empty());
}

}  // namespace
}  // namespace veltra

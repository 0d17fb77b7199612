// The admitted care method on spells of one episode, end to end through the grouper CS_Process uses
// on the apc-main fixture: preparation, net durations, the grouping routes, unbundled HRGs,
// trimpoints and the spell items that the episode reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apc_request.h"

namespace veltra::testing {
namespace {

Texts Or(const std::optional<Texts>& values) { return values.value_or(Texts{}); }

class APCEpisodeTest : public ::testing::Test {
 protected:
  void SetUp() override { PrepareApcFixture(); }

  static ApcReply GroupOne(const ApcEpisode& episode, Texts extraEpisodeItems = {},
                           Texts extraSpellItems = {}) {
    ApcRequest request;
    request.spell.Set("Id", "S1");
    request.episodes = {episode};
    request.extraEpisodeItems = std::move(extraEpisodeItems);
    request.extraSpellItems = std::move(extraSpellItems);
    ApcReply reply(request);
    EXPECT_TRUE(reply.Parsed()) << reply.text();
    return reply;
  }
};

TEST_F(APCEpisodeTest, AValidEpisodeGroupsByItsPrimaryDiagnosis) {
  ApcReply reply = GroupOne(ValidEpisode("1"));
  EXPECT_TRUE(reply.Success());
  EXPECT_TRUE(reply.EpisodeSuccess(0));
  EXPECT_EQ(reply.EpisodeErrors(0), std::vector<ErrorText>{});
  EXPECT_EQ(reply.EpisodeItem(0, "HRG"), "DA01A");
  EXPECT_EQ(reply.EpisodeItem(0, "GroupingMethodFlag"), "D");
  EXPECT_EQ(reply.EpisodeItem(0, "PBC"), "PBC01A");
  EXPECT_EQ(reply.EpisodeItem(0, "SpellReportFlag"), "1");
  EXPECT_EQ(reply.Item("HRG"), "DA01A");
}

struct DurationCase {
  const char* epiDur;
  std::optional<const char*> criticalCareDays, rehabilitationDays, spcDays;
  const char* classification;
  const char* netDuration;
  Texts durations;
  const char* reportingDuration;
};

TEST_F(APCEpisodeTest, NetDurationsLeaveOutCriticalCareRehabilitationAndSpcDays) {
  const DurationCase cases[] = {
      {"10", "3", "2", "1", "1", "4", {"4", "3", "2", "1"}, "4"},
      {"2", "5", std::nullopt, std::nullopt, "1", "0", {"0", "5", "", "0"}, "1"},
      {"2", "5", "", "", "2", "0", {"0", "5", "", "0"}, "0"},
      {"0", std::nullopt, std::nullopt, "0", "1", "0", {"0", "", "", "0"}, "1"},
  };
  for (const DurationCase& c : cases) {
    ApcEpisode episode =
        ValidEpisode("1").Set("EpiDur", c.epiDur).Set("CLASSPAT", c.classification);
    if (c.criticalCareDays) episode.Set("CRITICALCAREDAYS", *c.criticalCareDays);
    if (c.rehabilitationDays) episode.Set("REHABILITATIONDAYS", *c.rehabilitationDays);
    if (c.spcDays) episode.Set("SPCDAYS", *c.spcDays);
    ApcReply reply = GroupOne(episode, {"EpiDurValue", "EpiDurArray"});
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.EpisodeItem(0, "EpiDur"), c.netDuration);
    EXPECT_EQ(reply.EpisodeItem(0, "EpiDurValue"), c.epiDur);
    EXPECT_EQ(reply.EpisodeArray(0, "EpiDurArray"), c.durations);
    EXPECT_EQ(reply.EpisodeItem(0, "ReportingEpiDur"), c.reportingDuration);
  }
}

TEST_F(APCEpisodeTest, CodesAreUpperCasedBeforeValidation) {
  ApcReply reply = GroupOne(ValidEpisode("1").Diagnoses({"a011", "b200"}).Procedures({"p100"}),
                            {"Diagnosis", "Procedure", "ProcedureOld"});
  EXPECT_EQ(reply.EpisodeErrors(0), std::vector<ErrorText>{});
  EXPECT_EQ(reply.EpisodeArray(0, "Diagnosis"), (Texts{"A011", "B200"}));
  EXPECT_EQ(reply.EpisodeArray(0, "ProcedureOld"), Texts{"P100"});
  EXPECT_EQ(reply.EpisodeItem(0, "HRG"), "PA01A");
  EXPECT_EQ(reply.EpisodeItem(0, "DGVP"), "P100");
}

TEST_F(APCEpisodeTest, ABlankIdOrFirstDiagnosisFailsTheEpisode) {
  const struct {
    ApcEpisode episode;
    std::vector<ErrorText> errors;
  } cases[] = {
      {ValidEpisode("1").Diagnoses({"", "A011"}), {"Diagnosis|is blank||0"}},
      {ValidEpisode("1").Unset("Diagnosis"), {"Diagnosis|is blank||0"}},
      {ValidEpisode("").Diagnoses({"A011"}), {"Id|is blank||"}},
      {ValidEpisode("1").Set("SEX", "7"), {"SEX|is invalid|7|"}},
  };
  for (const auto& c : cases) {
    ApcReply reply = GroupOne(c.episode);
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.EpisodeErrors(0), c.errors);
    EXPECT_FALSE(reply.EpisodeSuccess(0));
    EXPECT_EQ(reply.EpisodeItem(0, "HRG"), "UZ01Z");
    EXPECT_EQ(reply.EpisodeItem(0, "GroupingMethodFlag"), "U");
    EXPECT_FALSE(reply.Success());
    EXPECT_EQ(reply.Item("HRG"), "UZ01Z");
  }
}

struct RouteCase {
  Texts diagnoses;
  Texts procedures;
  const char* hrg;
  const char* flag;
  std::vector<ErrorText> errors;
};

TEST_F(APCEpisodeTest, TheFirstUsableRouteGivesTheHrgAndItsFlag) {
  const RouteCase cases[] = {
      {{"A011"}, {}, "DA01A", "D", {}},
      {{"A011"}, {"P100"}, "PA01A", "P", {}},
      {{"E100"}, {}, "GE01A", "G", {}},
      {{"E100"}, {"P100"}, "PA01A", "P", {}},
      {{"T310"}, {"P100"}, "BB01A", "B", {}},
      {{"S060"}, {"P100"}, "MT01A", "M", {}},
      {{"S060"}, {"P200"}, "MT02A", "M", {}},
      {{"S060"}, {"P200", "P201"}, "MT02A", "M", {}},
      {{"S060"}, {"P201", "P200"}, "MT03A", "M", {}},
      // Ranks: ties keep the earlier procedure, a rank of -1 never wins.
      {{"B200"}, {"P400", "P100"}, "PA40A", "P", {}},
      {{"B200"}, {"Q100"}, "DB20A", "D", {}},
      // Combined before the unbundling and the dominant procedure: A100 with B100 becomes C100,
      // and the consumed B100 gives no unbundled HRG.
      {{"B200"}, {"A100", "B100"}, "PC01A", "P", {}},
  };
  for (const RouteCase& c : cases) {
    ApcReply reply = GroupOne(ValidEpisode("1").Diagnoses(c.diagnoses).Procedures(c.procedures));
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.EpisodeErrors(0), c.errors);
    EXPECT_EQ(reply.EpisodeItem(0, "HRG"), c.hrg);
    EXPECT_EQ(reply.EpisodeItem(0, "GroupingMethodFlag"), c.flag);
    EXPECT_TRUE(reply.EpisodeSuccess(0));
    EXPECT_EQ(reply.EpisodeArray(0, "UnbundledHRG"), std::nullopt);
  }
}

TEST_F(APCEpisodeTest, ErrorGroupsStopTheSelection) {
  const RouteCase cases[] = {
      {{"R69X"}, {}, "UZ01Z", "U", {"Diagnosis|UZ01 - Invalid Primary Diagnosis|R69X|0"}},
      {{"R69X"}, {"P100"}, "UZ01Z", "U", {"Diagnosis|UZ01 - Invalid Primary Diagnosis|R69X|0"}},
      {{"R99X"}, {}, "UZ01Z", "U", {"Diagnosis|UZ02 - Poorly Coded Primary Diagnosis|R99X|0"}},
      {{"Q000"}, {}, "UZ01Z", "U", {"Diagnosis|UZ03 - Diagnosis Conflicts with Age|Q000|0"}},
      {{"Q001"},
       {},
       "UZ01Z",
       "U",
       {"Diagnosis|UZ04 - Diagnosis Conflicts with Anatomical Site|Q001|0"}},
      {{"T300"},
       {"P100"},
       "UZ01Z",
       "U",
       {"Diagnosis|UZ15 - Burns primary diagnosis code of unspecified body region or with no "
        "subsequent total body surface area(TBSA) code||"}},
      {{"A011"},
       {"X999"},
       "UZ01Z",
       "U",
       {"Procedure|UZ05 - Invalid procedure for Casemix grouping purposes|X999|0"}},
      {{"A011"},
       {"P1+0", "X998"},
       "UZ01Z",
       "U",
       {"Procedure|UZ06 - Poorly coded procedure for Casemix grouping purposes|X998|1"}},
      {{"E999"}, {}, "UZ01Z", "U", {"EPISODE|Global exception grouped to chaper U||"}},
  };
  for (const RouteCase& c : cases) {
    ApcReply reply = GroupOne(ValidEpisode("1").Diagnoses(c.diagnoses).Procedures(c.procedures));
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.EpisodeErrors(0), c.errors);
    EXPECT_EQ(reply.EpisodeItem(0, "HRG"), c.hrg);
    EXPECT_EQ(reply.EpisodeItem(0, "GroupingMethodFlag"), c.flag);
    EXPECT_FALSE(reply.EpisodeSuccess(0));
    EXPECT_FALSE(reply.Success());
  }
}

TEST_F(APCEpisodeTest, NearRepeatsOfThePrimaryDiagnosisAreLeftOutOfDiagnosisCC) {
  ApcReply reply =
      GroupOne(ValidEpisode("1").Diagnoses({"A011", "A019", "A011", "A012", "A01", "B200"}),
               {"DiagnosisCC"});
  EXPECT_EQ(reply.EpisodeArray(0, "DiagnosisCC"), (Texts{"A011", "A012", "A01", "B200"}));
}

struct UnbundledCase {
  Texts procedures;
  const char* treatmentSpecialty;
  Texts unbundled;
};

TEST_F(APCEpisodeTest, UnbundledHrgsFollowTheStageOrderWithTheSpecialtyAfterURad) {
  const UnbundledCase cases[] = {
      {{"U100", "U400"}, "300", {"UA01A", "XN01A", "UR02A"}},
      {{"U400"}, "300", {"XN01A", "UR02A"}},
      {{"U500", "U400"}, "300", {"URD1A", "XN01A", "UR02A"}},
      {{}, "300", {"XN01A"}},
      {{"U300"}, "100", {"UC01A"}},
      {{"U500"}, "100", {"URD1A"}},
      {{"U200"}, "100", {"UR01A"}},
      {{"", "U200", "U300"}, "100", {"UR01A", "UC01A"}},
      // Approach and site codes consumed with their trigger do not trigger on their own.
      {{"U100", "Y701", "Z941"}, "100", {"UA01A"}},
      {{"Z941"}, "100", {"UC09A"}},
  };
  for (const UnbundledCase& c : cases) {
    ApcReply reply =
        GroupOne(ValidEpisode("1").Procedures(c.procedures).Set("TRETSPEF", c.treatmentSpecialty));
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(Or(reply.EpisodeArray(0, "UnbundledHRG")), c.unbundled);
    EXPECT_TRUE(reply.EpisodeSuccess(0));
    EXPECT_EQ(reply.Array("UnbundledHRG"), reply.EpisodeArray(0, "UnbundledHRG"));
  }
}

TEST_F(APCEpisodeTest, RehabilitationAndSpcValuesCarryTheirDayCounts) {
  const struct {
    ApcEpisode episode;
    Texts unbundled;
  } cases[] = {
      {ValidEpisode("1").Procedures({"U600"}).Set("REHABILITATIONDAYS", "12"), {"VC01Z*12"}},
      {ValidEpisode("1").Procedures({"U600"}).Set("REHABILITATIONDAYS", "0"), {"VC01Z*1"}},
      {ValidEpisode("1").Procedures({"U600"}), {"VC01Z*1"}},
      {ValidEpisode("1").Set("TRETSPEF", "315").Set("SPCDAYS", "5"), {"SD01A*5"}},
      {ValidEpisode("1").Set("TRETSPEF", "315").Set("SPCDAYS", "0"), {"SD01A*1"}},
      // "UZ99" under the specialty gives nothing, and the fallback is not tried.
      {ValidEpisode("1").Set("TRETSPEF", "316").Set("MAINSPEF", "315"), {}},
      {ValidEpisode("1").Set("MAINSPEF", "315").Set("SPCDAYS", "3"), {"SD02A*3"}},
      // The SPC value follows the unbundled HRGs of the procedures.
      {ValidEpisode("1").Procedures({"U100"}).Set("TRETSPEF", "315"), {"UA01A", "SD01A*1"}},
  };
  for (const auto& c : cases) {
    ApcReply reply = GroupOne(c.episode);
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(Or(reply.EpisodeArray(0, "UnbundledHRG")), c.unbundled);
    EXPECT_TRUE(reply.EpisodeSuccess(0));
  }
}

TEST_F(APCEpisodeTest, AnUnbundledErrorHrgFailsTheEpisode) {
  ApcReply reply = GroupOne(ValidEpisode("1").Procedures({"P100", "U700"}));
  EXPECT_EQ(reply.EpisodeErrors(0),
            std::vector<ErrorText>{
                "Procedure|UZ05 - Invalid procedure for Casemix grouping purposes|U700|1"});
  EXPECT_EQ(reply.EpisodeArray(0, "UnbundledHRG"), Texts{"UZ01Z"});
  EXPECT_EQ(reply.EpisodeItem(0, "HRG"), "UZ01Z");
  EXPECT_EQ(reply.EpisodeItem(0, "GroupingMethodFlag"), "U");
  EXPECT_FALSE(reply.EpisodeSuccess(0));
}

TEST_F(APCEpisodeTest, ConsumedProceduresAreNotSeenByTheCoreGrouping) {
  // U100 ranks highest but triggered an unbundled HRG, so P100 is the dominant procedure.
  ApcReply reply =
      GroupOne(ValidEpisode("1").Procedures({"U100", "P100"}), {"Procedure", "ProcedureOld"});
  EXPECT_EQ(reply.EpisodeArray(0, "UnbundledHRG"), Texts{"UA01A"});
  EXPECT_EQ(reply.EpisodeArray(0, "Procedure"), (Texts{"", "P100"}));
  EXPECT_EQ(reply.EpisodeArray(0, "ProcedureOld"), (Texts{"U100", "P100"}));
  EXPECT_EQ(reply.EpisodeItem(0, "DGVP"), "P100");
  EXPECT_EQ(reply.EpisodeItem(0, "HRG"), "PA01A");
}

TEST_F(APCEpisodeTest, ProcedureOldGainsTheUnbundledCodesThatHoldAPlus) {
  ApcReply withPlus = GroupOne(ValidEpisode("1").Procedures({"U8+1"}), {"ProcedureOld"});
  EXPECT_EQ(withPlus.EpisodeArray(0, "UnbundledHRG"), Texts{"UC08A"});
  EXPECT_EQ(withPlus.EpisodeArray(0, "ProcedureOld"), (Texts{"U8+1", "U8+1"}));
  ApcReply notUnbundled = GroupOne(ValidEpisode("1").Procedures({"P1+0"}), {"ProcedureOld"});
  EXPECT_EQ(notUnbundled.EpisodeArray(0, "ProcedureOld"), Texts{"P1+0"});
}

TEST_F(APCEpisodeTest, TrimpointsAndExcessBedDays) {
  const struct {
    const char* epiDur;
    const char* admissionMethod;
    const char* excess;
    const char* spellTrimpoint;
    const char* spellExcess;
  } cases[] = {
      {"8", "11", "3", "10", "0"},
      {"4", "13", "0", "10", "0"},
      {"25", "12", "20", "10", "15"},
      {"25", "21", "20", "20", "5"},
  };
  for (const auto& c : cases) {
    ApcReply reply =
        GroupOne(ValidEpisode("1").Set("EpiDur", c.epiDur).Set("ADMIMETH", c.admissionMethod));
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.EpisodeItem(0, "Trimpoint"), "5");
    EXPECT_EQ(reply.EpisodeItem(0, "ExcessBeddays"), c.excess);
    EXPECT_EQ(reply.Item("SpellTrimpoint"), c.spellTrimpoint);
    EXPECT_EQ(reply.Item("SpellExcessBeddays"), c.spellExcess);
  }
  // An HRG without trimpoints writes none.
  ApcReply untrimmed = GroupOne(ValidEpisode("1").Procedures({"P100"}));
  EXPECT_EQ(untrimmed.EpisodeItem(0, "Trimpoint"), std::nullopt);
  EXPECT_EQ(untrimmed.Item("SpellTrimpoint"), std::nullopt);
}

TEST_F(APCEpisodeTest, TheOnlyEpisodeReportsTheSpellItems) {
  ApcReply reply = GroupOne(ValidEpisode("1").Diagnoses({"A011", "B200"}).List("SSC", {"X1", "X2"}),
                            {}, {"PSSAge", "PSSCLASSPAT", "AgeType", "AdmiType", "AdmiTypeNE"});
  EXPECT_TRUE(reply.Success());
  EXPECT_EQ(reply.Errors(), std::vector<ErrorText>{});
  EXPECT_EQ(reply.Item("Id"), "S1");
  EXPECT_EQ(reply.Item("HRG"), "DA01A");
  EXPECT_EQ(reply.Item("GroupingMethodFlag"), "D");
  EXPECT_EQ(reply.Item("PDiag"), "A011");
  EXPECT_EQ(reply.Item("SDiag"), "B200");
  EXPECT_EQ(reply.Item("EpiCount"), "1");
  EXPECT_EQ(reply.Item("EpiDur"), "5");
  EXPECT_EQ(reply.Item("SpellReportingEpiDur"), "5");
  EXPECT_EQ(reply.Item("CRITICALCAREDAYS"), "0");
  EXPECT_EQ(reply.Item("PBC"), "PBC01A");
  EXPECT_EQ(reply.Array("SpellSSC"), (Texts{"X1", "X2"}));
  EXPECT_EQ(reply.Item("PSSAge"), "40");
  EXPECT_EQ(reply.Item("PSSCLASSPAT"), "1");
  EXPECT_EQ(reply.Item("AgeType"), "Adult");
  EXPECT_EQ(reply.Item("AdmiType"), "ELE");
  EXPECT_EQ(reply.Item("AdmiTypeNE"), "");
}

TEST_F(APCEpisodeTest, AgeAndAdmissionTypesOfTheOnlyEpisode) {
  const struct {
    const char* age;
    const char* classification;
    const char* admissionMethod;
    const char* ageType;
    std::optional<const char*> admissionType;
    const char* nonElectiveType;
  } cases[] = {
      {"18", "1", "11", "Child", "ELE", ""}, {"19", "2", "11", "Adult", "DAY", ""},
      {"40", "3", "12", "Adult", "REG", ""}, {"40", "1", "21", "Adult", "NON", "EMR"},
      {"40", "2", "21", "Adult", "NON", ""}, {"40", "5", "11", "Adult", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    ApcReply reply = GroupOne(ValidEpisode("1")
                                  .Set("Age", c.age)
                                  .Set("CLASSPAT", c.classification)
                                  .Set("ADMIMETH", c.admissionMethod),
                              {}, {"AgeType", "AdmiType", "AdmiTypeNE"});
    SCOPED_TRACE(reply.text());
    EXPECT_EQ(reply.Item("AgeType"), c.ageType);
    if (c.admissionType) {
      EXPECT_EQ(reply.Item("AdmiType"), *c.admissionType);
    } else {
      EXPECT_EQ(reply.Item("AdmiType"), std::nullopt);
    }
    EXPECT_EQ(reply.Item("AdmiTypeNE"), c.nonElectiveType);
  }
}

TEST_F(APCEpisodeTest, AFailedOnlyEpisodeFailsTheSpellAndKeepsNoSpellSSC) {
  ApcReply reply = GroupOne(ValidEpisode("1").Diagnoses({"R69X"}).List("SSC", {"X1"}));
  EXPECT_FALSE(reply.Success());
  EXPECT_EQ(reply.Errors(), std::vector<ErrorText>{});
  EXPECT_EQ(reply.Item("HRG"), "UZ01Z");
  EXPECT_EQ(reply.Array("SpellSSC"), std::nullopt);
  EXPECT_EQ(reply.EpisodeArray(0, "SSC"), Texts{"X1"});
}

}  // namespace
}  // namespace veltra::testing

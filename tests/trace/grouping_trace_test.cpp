// The trace of a grouping on the demo data, one test group per thing a trace must show: the reply
// it comes with, the reference entries it cites, each route of the admitted care episode chain,
// unbundling, combinations, rules, the day rules of paediatric critical care, the emergency
// medicine pairs and the non-admitted consultation flags. Each test asserts the events that
// decide, not the whole text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "trace/trace_reader.h"
#include "veltra/plugin.h"

namespace veltra::testing {
namespace {

const std::vector<std::string> kMethods = {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"};

// The line of the first row of a demo file that holds every one of `parts`.
int32_t DemoLine(const std::string& file, const std::vector<std::string>& parts) {
  const std::vector<std::string>& lines = DemoFileLines(file);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const bool all = std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
      return lines[index].find(part) != std::string::npos;
    });
    if (all) return static_cast<int32_t>(index) + 1;
  }
  ADD_FAILURE() << "no row of " << file << " holds the parts";
  return 0;
}

// The column `column` (from 0) of a plain CSV line without quoted commas.
std::string Column(const std::string& line, std::size_t column) {
  std::size_t start = 0;
  for (std::size_t skipped = 0; skipped < column; ++skipped) {
    start = line.find(',', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return line.substr(start, line.find(',', start) - start);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(GroupingTrace, TheReplyWithATraceIsTheReplyOfCsProcessForEveryDemoRequest) {
  const std::string folder = EncipherFolder(std::string(SourceDir()) + "/data/demo/reference",
                                            "trace-demo-exports-" + std::to_string(getpid()));
  ASSERT_TRUE(CS_Prepare(folder.c_str()));
  for (const std::string& method : kMethods) {
    for (const std::string& request : DemoRequests(method)) {
      const ExplainedRequest explained = Explain(request);
      EXPECT_EQ(explained.reply, ProcessRequest(request)) << request.substr(0, 80);
      const Trace trace(explained.trace);
      EXPECT_EQ(trace.First("Request").outcome.rfind("grouped by", 0), 0u) << method;
      EXPECT_EQ(trace.First("Result").step, "Result") << method;
      EXPECT_FALSE(trace.Steps("Episode").empty()) << method;
      EXPECT_FALSE(trace.truncated());
    }
  }
}

// Every reference entry a demo trace cites names one of the seven files and a line of it, and
// that line holds what the event says it used.
TEST(GroupingTrace, EveryReferenceEntryIsTheRowItNames) {
  std::size_t checked = 0;
  for (const std::string& method : kMethods) {
    for (const std::string& request : DemoRequests(method)) {
      const Trace trace(Explain(request).trace);
      for (const TracedEvent& event : trace.events()) {
        for (const TracedRef& ref : event.refs) {
          ASSERT_TRUE(ref.file.ends_with(".csv.enc")) << ref.file;
          const std::vector<std::string>& lines =
              DemoFileLines(ref.file.substr(0, ref.file.size() - 4));
          ASSERT_GE(ref.line, 1);
          ASSERT_LE(static_cast<std::size_t>(ref.line), lines.size()) << ref.file;
          const std::string& row = lines[static_cast<std::size_t>(ref.line) - 1];
          if (event.step == "Entry" && ref.file == "TriggerAndRulesToHrg.csv.enc") {
            EXPECT_TRUE(Contains(event.what, "\"" + Column(row, 4) + "\"")) << event.what << row;
          } else if (event.step == "Rule" && ref.file == "RuleDefs.csv.enc") {
            std::string type = Column(row, 1);
            std::string named = event.what.substr(0, event.what.find(' '));
            for (std::string* text : {&type, &named}) {
              for (char& c : *text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            EXPECT_EQ(type, named) << row;
            EXPECT_TRUE(Contains(event.what, Column(row, 2))) << event.what << " / " << row;
          } else if (ref.file == "Lists.csv.enc" && event.values.count("Found") != 0) {
            EXPECT_EQ(Column(row, 1), event.Value("Found")) << row;
          } else if (event.step == "DominantCode") {
            EXPECT_EQ(Column(row, 1), event.Value("Code")) << row;
          } else if (event.step == "TrimpointCalculator") {
            EXPECT_EQ(Column(row, 0), event.Value("HRG")) << row;
          } else if (event.step == "Validate") {
            const std::vector<std::string>& seen =
                event.values.count("Values") ? event.values.at("Values") : event.values.at("Value");
            EXPECT_NE(std::find(seen.begin(), seen.end(), Column(row, 1)), seen.end()) << row;
          }
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000u);
}

// Each route of the episode chain: the step that proposed the candidate, the trigger row it
// matched, and the selection that took it with its "GroupingMethodFlag".
struct RouteCase {
  const char* spell;
  const char* episode;
  const char* step;  // the route's own step
  const char* candidate;
  const char* hrg;
  const char* flag;
};

TEST(GroupingTrace, EachRouteOfTheEpisodeChainShowsItsStepTriggerAndFlag) {
  const RouteCase cases[] = {
      {"APC-TRAUMA", "episode 1", "MultipleTraumaGrouper", "TraumaHRG", "", "M"},
      {"APC-BURN", "episode 1", "EvaluateBurn", "BurnHRG", "", "B"},
      {"APC-SPELL3", "episode 2", "ProcedureGrouper", "ProcHRG", "TD11A", "P"},
      {"APC-DIED-SAME-DAY", "episode 1", "ExceptionGrouper", "ExceptHRG", "", "G"},
      {"APC-SPELL3", "episode 1", "DiagnosisGrouper", "DiagHRG", "TD05B", "D"},
  };
  for (const RouteCase& route : cases) {
    SCOPED_TRACE(route.spell);
    const Trace trace = ExplainDemo("apc", route.spell);
    const TracedEvent step = trace.First(route.step, route.episode);
    ASSERT_EQ(step.step, route.step);
    const std::string hrg = step.Value(route.candidate);
    if (*route.hrg != '\0') {
      EXPECT_EQ(hrg, route.hrg);
    }
    // The search inside the step that matched names the trigger row of that HRG.
    bool matched = false;
    for (const TracedEvent& inner : trace.Inside(step)) {
      if (inner.step != "FindTrigger" || inner.outcome != "matched") continue;
      if (inner.Value("HRG") != hrg && route.step != std::string("EvaluateBurn") &&
          route.step != std::string("MultipleTraumaGrouper")) {
        continue;
      }
      ASSERT_EQ(inner.refs.size(), 1u);
      EXPECT_EQ(Column(DemoFileLines("TriggerAndRulesToHrg.csv")[inner.refs[0].line - 1], 4),
                inner.Value("HRG"));
      matched = true;
    }
    EXPECT_TRUE(matched);
    const TracedEvent selection = trace.First("SelectHRG", route.episode);
    EXPECT_EQ(selection.Value(route.candidate), hrg);
    EXPECT_EQ(selection.outcome,
              "HRG \"" + hrg + "\" from \"" + route.candidate + "\", flag \"" + route.flag + "\"");
  }
}

TEST(GroupingTrace, AnEpisodeWithAnInvalidCodeTakesTheErrorRoute) {
  const Trace trace = ExplainDemo("apc", "APC-INVALID-DIAGNOSIS");
  std::vector<TracedEvent> invalid;
  for (const TracedEvent& event : trace.Steps("Validate", "episode 1")) {
    if (event.outcome == "invalid") invalid.push_back(event);
  }
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_TRUE(Contains(invalid[0].what, "\"Diagnosis\" in validation list \"ICD\""));
  ASSERT_EQ(invalid[0].values.at("Errors").size(), 1u);
  EXPECT_TRUE(Contains(invalid[0].values.at("Errors")[0], "Diagnosis is invalid"));
  EXPECT_TRUE(Contains(trace.First("SelectHRG", "episode 1").outcome, "the record has errors"));
  EXPECT_EQ(trace.First("Group", "episode 1").outcome, "HRG \"UZ01Z\", flag \"U\"");
}

TEST(GroupingTrace, AnUnbundledHrgNamesItsProcedureStageAndEpisode) {
  const Trace trace = ExplainDemo("apc", "APC-SPELL3");
  const TracedEvent unbundled = trace.First("UnbundledHRG", "episode 3");
  EXPECT_TRUE(Contains(unbundled.what, "stage \"Urehab\"")) << unbundled.what;
  EXPECT_EQ(unbundled.Value("UnbundledHRG"), "OH12Z*4");
  ASSERT_EQ(unbundled.refs.size(), 1u);
  EXPECT_EQ(unbundled.refs[0].line, DemoLine("TriggerAndRulesToHrg.csv", {"Urehab,", ",OH12Z,"}));
  EXPECT_FALSE(unbundled.values.at("DeleteTriggeredCodes").empty());
  // The spell gathers it with the episode it came from.
  const TracedEvent gathered = trace.First("UnbundledHRG", "spell");
  EXPECT_EQ(gathered.values.at("UnbundledHRG"), std::vector<std::string>{"OH12Z*4 from episode 3"});
  const TracedEvent dominant = trace.First("DominantEpisode", "spell");
  EXPECT_EQ(dominant.Value("Episode"), "2");
  EXPECT_EQ(dominant.Value("Procedure"), "D111");
  EXPECT_TRUE(dominant.HasRef("Lists.csv.enc", DemoLine("Lists.csv", {"ProcHier,D111,"})));
}

TEST(GroupingTrace, ACombinationShowsTheCodeItReplacedAndTheCodeItBlanked) {
  const Trace trace = ExplainDemo("apc", "APC-COMBINATION");
  const TracedEvent combination = trace.First("Combination", "episode 1");
  EXPECT_EQ(combination.outcome, "combined");
  EXPECT_EQ(combination.Value("Replaced"), "\"N111\" by \"N111+N121\"");
  EXPECT_EQ(combination.values.at("Blanked"), std::vector<std::string>{"Procedure[1] \"N121\""});
  EXPECT_TRUE(combination.HasRef("Combination.csv.enc", 2));
  const std::vector<TracedEvent> inside = trace.Inside(combination);
  ASSERT_FALSE(inside.empty());
  EXPECT_EQ(inside[0].step, "Entry");
  EXPECT_EQ(inside[0].outcome, "held");
}

// A rule that fails says what it saw: the values of its window, or the sum against the threshold.
struct FailingRuleCase {
  const char* method;
  const char* spell;
  const char* rule;  // the start of the rule's text
  const char* value;
  std::vector<std::string> expected;
};

TEST(GroupingTrace, AFailingRuleShowsTheValuesItSaw) {
  const FailingRuleCase cases[] = {
      {"apc", "APC-SPELL3", "DataItemInList \"Diagnosis\" 1-1 in \"BurnSite\"", "Seen", {"G401"}},
      {"apc", "APC-SPELL3", "SumListValues \"EpiDurArray\" 4-4 in \"Days\"", "Sum", {"0"}},
      {"apc", "APC-SPELL3", "DataItemInList \"DISMETH\" in \"Died\"", "Seen", {"8"}},
  };
  for (const FailingRuleCase& rule : cases) {
    SCOPED_TRACE(rule.rule);
    const Trace trace = ExplainDemo(rule.method, rule.spell);
    bool found = false;
    for (const TracedEvent& event : trace.Steps("Rule", "episode 1")) {
      if (event.what.rfind(rule.rule, 0) != 0) continue;
      EXPECT_EQ(event.outcome, "failed");
      EXPECT_EQ(event.values.at(rule.value), rule.expected);
      EXPECT_EQ(event.refs.size(), 1u);
      EXPECT_EQ(event.refs[0].file, "RuleDefs.csv.enc");
      found = true;
      break;
    }
    EXPECT_TRUE(found);
  }
}

TEST(GroupingTrace, TheLongStayRuleCountsTheRunAndMovesDay91) {
  const Trace trace = ExplainDemo("pcc", "PCC-95-DAYS");
  const TracedEvent day90 = trace.First("LongStayRule", "episode 90");
  EXPECT_EQ(day90.Value("Run"), "90");
  EXPECT_EQ(day90.outcome, "day 90 of the run");
  const TracedEvent day91 = trace.First("LongStayRule", "episode 91");
  EXPECT_EQ(day91.Value("Run"), "91");
  EXPECT_EQ(day91.outcome, "day 91 of the run: moved");
  EXPECT_EQ(day91.Value("Regrouped"), "XB16Z");
  // The discharge-day rule: "DISMETH" 4 stands on the last day only.
  EXPECT_EQ(trace.First("RestrictDischargeMethod", "episode 1").outcome,
            "changed to \"9\": not the discharge date");
  EXPECT_EQ(trace.First("RestrictDischargeMethod", "episode 95").outcome,
            "kept: the discharge date");
}

TEST(GroupingTrace, TheCode13CountsOnSevenDaysOnly) {
  std::string request = R"({"Group":"PCC","Spell":{"Id":"S","Episodes":[)";
  for (int day = 1; day <= 8; ++day) {
    if (day > 1) request += ",";
    request += R"({"Id":")" + std::to_string(day) + R"(","CCDate":"2017010)" + std::to_string(day) +
               R"(","DISDATE":"20170109","DISMETH":"1","PCC_CCUF":"01",)" +
               R"("CCAC":["13"],"Diagnosis":["B101"],"Procedure":[]})";
  }
  request += "]}}";
  const Trace trace(Explain(request).trace);
  EXPECT_EQ(trace.First("LimitCode13", "episode 7").outcome, "kept: day 7 of 7");
  EXPECT_EQ(trace.First("LimitCode13", "episode 8").outcome,
            "blanked: seven days carried it already");
}

TEST(GroupingTrace, TheEmergencyPairsShowEachCandidateAgainstTheLowest) {
  const Trace trace = ExplainDemo("em", "EM-PLASTER");
  const std::vector<TracedEvent> pairs = trace.Steps("Pair", "episode 1");
  ASSERT_GE(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].outcome, "taken: it sorts before the lowest so far");
  EXPECT_EQ(pairs[0].Value("Lowest"), "");
  const TracedEvent grouped = trace.First("GroupPairs", "episode 1");
  EXPECT_EQ(grouped.outcome, "set");
  std::string lowest = pairs[0].Value("Candidate");
  for (const TracedEvent& pair : pairs) {
    if (pair.outcome.rfind("taken", 0) == 0) lowest = pair.Value("Candidate");
  }
  EXPECT_EQ(grouped.Value("HRG"), lowest);
}

struct FlagCase {
  const char* spell;
  const char* outcome;
};

TEST(GroupingTrace, EachConsultationFlagNamesItsRoute) {
  const FlagCase cases[] = {
      {"NAC-PROCEDURE", "flag \"P\": the procedure HRG"},
      {"NAC-DIETETICS", "flag \"G\": the default trigger"},
      {"NAC-FIRST", "flag \"O\": the consultation HRG"},
      {"NAC-NO-FIRSTATT", "flag \"U\": the attendance has errors"},
  };
  for (const FlagCase& flag : cases) {
    const Trace trace = ExplainDemo("nac", flag.spell);
    EXPECT_EQ(trace.First("AssignConsultationHRG", "episode 1").outcome, flag.outcome)
        << flag.spell;
  }
}

TEST(GroupingTrace, TheOtherMethodsShowTheirDecisiveSteps) {
  EXPECT_EQ(ExplainDemo("ncc", "NCC-SUPPLEMENTARY").First("PretermCode", "episode 1").outcome,
            "added");
  EXPECT_EQ(ExplainDemo("ncc", "NCC-SUPPLEMENTARY").First("DischargeCode", "episode 2").outcome,
            "added");
  const Trace tooMany = ExplainDemo("acc", "ACC-TOO-MANY-DAYS");
  bool flagged = false;
  for (const TracedEvent& event : tooMany.Steps("Derived", "episode 1")) {
    if (event.values.count("Calc_CC_Days") != 0) flagged = event.Value("Flag") == "F";
  }
  EXPECT_TRUE(flagged);
  const TracedEvent renal = ExplainDemo("nrd", "NRD-VIRUS").First("Derived", "episode 1");
  EXPECT_EQ(renal.values.count("RenalBBV"), 1u);
}

TEST(GroupingTrace, AnEventLimitEndsTheTraceWithATruncatedMarker) {
  const std::string request = DemoRequest("apc", "APC-SPELL3");
  const ExplainedRequest whole = Explain(request);
  const ExplainedRequest cut = Explain(request, 10);
  EXPECT_EQ(cut.reply, whole.reply);
  const Trace trace(cut.trace);
  EXPECT_TRUE(trace.truncated());
  ASSERT_EQ(trace.events().size(), 11u);
  EXPECT_EQ(trace.events().back().step, "Truncated");
  EXPECT_EQ(trace.events().back().Value("Limit"), "10");
}

TEST(GroupingTrace, ARefusedRequestSaysWhy) {
  for (const char* request : {"", "not json", "{\"Group\":\"APC\"}"}) {
    const ExplainedRequest explained = Explain(request);
    EXPECT_EQ(explained.reply, "{}") << request;
    EXPECT_EQ(Trace(explained.trace).First("Request").outcome, "refused: the reply is {}");
  }
  const Trace unknown(Explain(R"({"Group":"XYZ","Spell":{"Id":"S","Episodes":[]}})").trace);
  EXPECT_EQ(unknown.First("Request").outcome, "unknown grouping method");
}

// A spell of 87 episodes with 24 procedures and 20 diagnoses each stays under 4 MB of trace.
TEST(GroupingTrace, ASpellOf87EpisodesStaysUnderItsSize) {
  const std::string episode =
      R"("Age":"54","SEX":"2","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"21","DISDEST":"51",)"
      R"("DISMETH":"8","MAINSPEF":"100","TRETSPEF":"100","EpiDur":"3",)";
  std::string diagnoses = R"("Diagnosis":["G101")";
  for (int i = 1; i < 20; ++i) diagnoses += i % 2 ? R"(,"E201")" : R"(,"C30")";
  std::string procedures = R"("Procedure":["D111")";
  for (int i = 1; i < 24; ++i) procedures += i % 2 ? R"(,"A751")" : R"(,"N111")";
  std::string request = R"({"Group":"APC","Spell":{"Id":"S87","Episodes":[)";
  for (int index = 1; index <= 87; ++index) {
    if (index > 1) request += ",";
    request += R"({"Id":")" + std::to_string(index) + "\"," + episode + diagnoses + "]," +
               procedures + "]}";
  }
  request += "]}}";
  const ExplainedRequest explained = Explain(request);
  const Trace trace(explained.trace);
  EXPECT_FALSE(trace.truncated());
  EXPECT_EQ(trace.Steps("Episode").size(), 87u);
  EXPECT_LT(explained.trace.size(), std::size_t{4} << 20);
}

}  // namespace
}  // namespace veltra::testing

// The recorder and its document on their own: record headers, nesting, the event limit and the
// members a document writes.
#include "trace/trace_recorder.h"

#include <gtest/gtest.h>

#include <string>

#include "trace/trace_document.h"
#include "trace/trace_reader.h"
#include "trace/trace_step.h"

namespace veltra {
namespace {

class TraceRecorderTest : public ::testing::Test {
 protected:
  TraceRecorderTest() {
    spell.SetItem("Id", "S1");
    spell.episodes.resize(2);
    spell.episodes[0].SetItem("Id", "E1");
    spell.episodes[1].SetItem("Id", "E2");
  }
  testing::Trace Read(const TraceRecorder& recorder) {
    return testing::Trace(TraceDocument(recorder));
  }

  ReferenceData data;
  SpellRecord spell;
};

TEST_F(TraceRecorderTest, EachRecordGetsAHeaderWhenTheEventsTurnToIt) {
  TraceRecorder recorder(data, 0);
  recorder.Attach(spell);
  EXPECT_EQ(spell.episodes[1].trace, &recorder);
  recorder.RequestEvent("Request", "a request");
  recorder.Event(spell.episodes[0], "A");
  recorder.Event(spell.episodes[0], "B");
  recorder.Event(spell, "C");
  recorder.Event(spell.episodes[0], "D");
  const testing::Trace trace = Read(recorder);
  std::vector<std::string> steps;
  for (const testing::TracedEvent& event : trace.events()) {
    steps.push_back(event.step + "@" + std::to_string(event.depth) + ":" + event.record);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"Request@0:", "Episode@0:episode 1", "A@1:episode 1",
                                             "B@1:episode 1", "Spell@0:spell", "C@1:spell",
                                             "Episode@0:episode 1", "D@1:episode 1"}));
  EXPECT_EQ(trace.First("Spell").Value("Id"), "S1");
  EXPECT_EQ(trace.Steps("Episode")[1].Value("Id"), "E1");
}

TEST_F(TraceRecorderTest, AStepNestsTheEventsOfItsParts) {
  TraceRecorder recorder(data, 0);
  recorder.Attach(spell);
  DataRecord& episode = spell.episodes[1];
  {
    TraceStep step(episode, "Outer", "the outer step");
    ASSERT_TRUE(step);
    recorder.Event(episode, "Inner");
    { TraceStep inner(episode, "Deeper", ""); }
    step->Value("Result", "X").Outcome("done");
  }
  recorder.Event(episode, "After");
  const testing::Trace trace = Read(recorder);
  EXPECT_EQ(trace.First("Outer").depth, 1);
  EXPECT_EQ(trace.First("Outer").outcome, "done");
  EXPECT_EQ(trace.First("Outer").Value("Result"), "X");
  EXPECT_EQ(trace.First("Inner").depth, 2);
  EXPECT_EQ(trace.First("Deeper").depth, 2);
  EXPECT_EQ(trace.First("After").depth, 1);
  EXPECT_EQ(trace.Inside(trace.First("Outer")).size(), 2u);
}

TEST_F(TraceRecorderTest, AStepOfAnUntracedRecordDoesNothing) {
  DataRecord record;
  TraceStep step(record, "Step", "nothing");
  EXPECT_FALSE(step);
}

TEST_F(TraceRecorderTest, TheLimitKeepsThatManyEventsAndAMarker) {
  TraceRecorder recorder(data, 3);
  recorder.Attach(spell);
  for (int i = 0; i < 10; ++i) {
    recorder.Event(spell, "Step").Value("Number", std::to_string(i)).Outcome("written");
  }
  EXPECT_TRUE(recorder.truncated());
  const testing::Trace trace = Read(recorder);
  ASSERT_EQ(trace.events().size(), 4u);  // the spell header, two steps, the marker
  EXPECT_EQ(trace.events().back().step, "Truncated");
  EXPECT_EQ(trace.events().back().Value("Limit"), "3");
  EXPECT_TRUE(trace.truncated());
}

TEST_F(TraceRecorderTest, TheDocumentLeavesEmptyMembersOutAndKeepsEveryByte) {
  TraceRecorder recorder(data, 0);
  recorder.Attach(spell);
  recorder.Event(spell, "Bare");
  recorder.Event(spell, "Full", "what")
      .Ref("Lists.csv.enc", 7)
      .Ref("Lists.csv.enc", 0)  // an unknown line is left out
      .Value("Code", std::string("A\0B", 3))
      .List("Codes", std::vector<std::string>{})
      .Outcome("held");
  const std::string document = TraceDocument(recorder);
  EXPECT_NE(document.find(R"({"Depth":1,"Step":"Bare"})"), std::string::npos) << document;
  EXPECT_NE(document.find(R"({"Depth":1,"Step":"Full","What":"what","Refs":[{"File":)"
                          R"("Lists.csv.enc","Line":7}],"Values":{"Code":"A\u0000B","Codes":[]},)"
                          R"("Outcome":"held"})"),
            std::string::npos)
      << document;
  EXPECT_EQ(document.rfind(R"({"Trace":{"Format":"VeltraTrace","Version":"1","Events":[)", 0), 0u);
  EXPECT_NE(document.find(R"("EventCount":3,"Truncated":false,"Limit":200000}})"),
            std::string::npos);
}

TEST(TraceTexts, ErrorsReadAsAPersonReadsThem) {
  EXPECT_EQ(ErrorText(ErrorEntry::Value("SEX", "9", ErrorCode::kInvalid)),
            "SEX is invalid (\"9\")");
  EXPECT_EQ(ErrorText(ErrorEntry::Indexed("Procedure", "X", 2, ErrorCode::kInvalid)),
            "Procedure is invalid (\"X\") at index 2");
  EXPECT_EQ(ErrorText(ErrorEntry::Message("EPISODE", "Global exception grouped to chaper U")),
            "EPISODE: Global exception grouped to chaper U");
  EXPECT_EQ(AtIndex("Procedure", 3), "Procedure[3]");
}

}  // namespace
}  // namespace veltra

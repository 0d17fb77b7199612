// The JSON API of veltra serve without HTTP: replies byte for byte those of `veltra process`,
// the trace beside the reply, the reference sets, pasted CSV read as the batch reads it, and a
// JSON refusal for every body the plug-in cannot read.
#include "serve/api.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <string>
#include <vector>

#include "serve_fixture.h"

namespace veltra::testing {
namespace {

using serve::Api;
using serve::ApiAnswer;

std::vector<std::string> DemoRequests() {
  std::vector<std::string> requests;
  for (const char* method : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
    std::ifstream in(std::string(SourceDir()) + "/data/demo/activity/" + method + ".jsonl");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) requests.push_back(line);
    }
  }
  return requests;
}

rapidjson::Document Parsed(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  EXPECT_FALSE(document.HasParseError()) << text;
  return document;
}

std::string ErrorOf(const ApiAnswer& answer) {
  const rapidjson::Document document = Parsed(answer.body);
  if (!document.IsObject() || !document.HasMember("Error") || !document["Error"].IsString()) {
    ADD_FAILURE() << "not an error document: " << answer.body;
    return {};
  }
  return document["Error"].GetString();
}

class ApiTest : public ::testing::Test {
 protected:
  const Api api_{DemoSets(), 0};
};

TEST_F(ApiTest, GroupAnswersTheReplyOfVeltraProcessByteForByte) {
  const std::vector<std::string> requests = DemoRequests();
  ASSERT_GT(requests.size(), 40u);
  const std::vector<std::string> replies = ProcessCommandReplies(requests);
  ASSERT_EQ(replies.size(), requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const ApiAnswer answer = api_.Group("", requests[i]);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, replies[i]) << requests[i];
  }
}

TEST_F(ApiTest, ExplainAnswersTheSameReplyWithItsTrace) {
  const std::string request = DemoRequests().front();
  const ApiAnswer answer = api_.Explain("0", request);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const rapidjson::Document document = Parsed(answer.body);
  ASSERT_TRUE(document.HasMember("Reply") && document.HasMember("Trace"));
  EXPECT_EQ(std::string(document["Trace"]["Format"].GetString()), "VeltraTrace");
  EXPECT_GT(document["Trace"]["Events"].Size(), 10u);
  const std::string reply = api_.Group("0", request).body;
  EXPECT_EQ(answer.body.substr(0, 9 + reply.size()), "{\"Reply\":" + reply);
}

TEST_F(ApiTest, EveryBodyThePluginCannotReadIsA400WithAReason) {
  const struct {
    std::string body;
    const char* says;
  } cases[] = {
      {"", "not JSON"},
      {"not json", "not JSON"},
      {"{\"Group\":\"APC\",\"Spell\":{", "not JSON"},
      {"[1,2]", "object"},
      {"{\"Spell\":{}}", "Group"},
      {std::string("{\"Group\":\"NRD\",\"Spell\":{}}\0tail", 31), "NUL"},
  };
  for (const auto& c : cases) {
    for (const ApiAnswer& answer : {api_.Group("", c.body), api_.Explain("", c.body)}) {
      EXPECT_EQ(answer.status, 400) << c.body;
      EXPECT_NE(ErrorOf(answer).find(c.says), std::string::npos) << ErrorOf(answer);
    }
  }
  // A request the plug-in reads but cannot group is answered as the plug-in answers it.
  const ApiAnswer unknown = api_.Group("", "{\"Group\":\"RENAL\",\"Spell\":{\"Episodes\":[]}}");
  EXPECT_EQ(unknown.status, 200);
  EXPECT_NE(unknown.body.find("Unknown grouping method"), std::string::npos);
}

// Every cut of a request, as a client that stops mid-body sends it, gets an answer: the
// plug-in's reply (a prefix that still reads as a request) or a 400 saying why, never a failure.
TEST_F(ApiTest, EveryCutOfARequestIsAnsweredAsAReplyOrA400) {
  const std::string request = DemoRequests().front();
  for (std::size_t length = 0; length < request.size(); ++length) {
    const std::string cut = request.substr(0, length);
    for (const ApiAnswer& answer : {api_.Group("", cut), api_.Explain("", cut)}) {
      ASSERT_TRUE(answer.status == 200 || answer.status == 400) << answer.status << ": " << cut;
      if (answer.status == 400) EXPECT_FALSE(ErrorOf(answer).empty()) << cut;
      else Parsed(answer.body);
    }
  }
}

TEST_F(ApiTest, SetsAndSchemaDescribeTheOpenSets) {
  const rapidjson::Document sets = Parsed(api_.Sets().body);
  ASSERT_EQ(sets["Sets"].Size(), 1u);
  EXPECT_EQ(std::string(sets["Sets"][0]["Folder"].GetString()), DemoData());
  std::string schema;
  RunCommand(std::string("'") + ToolPath() + "' schema --data '" + DemoData() + "'", &schema);
  while (!schema.empty() && schema.back() == '\n') schema.pop_back();
  EXPECT_EQ(api_.Schema("0").body, schema);
  for (const char* set : {"1", "-1", "x", "0x0", " 0"}) {
    const ApiAnswer answer = api_.Schema(set);
    EXPECT_EQ(answer.status, 400) << set;
    EXPECT_NE(ErrorOf(answer).find("set=0"), std::string::npos) << ErrorOf(answer);
  }
}

TEST_F(ApiTest, CsvRowsBecomeTheRequestTheBatchWouldSend) {
  const std::string header =
      "SpellId,Id,Age,SEX,CLASSPAT,ADMISORC,ADMIMETH,DISDEST,DISMETH,EpiDur,MAINSPEF,TRETSPEF,"
      "Diagnosis_1,Diagnosis_2,Procedure,Note\n";
  const ApiAnswer answer = api_.Csv(
      "", "APC",
      header + "S1,1,61,2,2,19,11,19,1,0,370,370,K101,,K711;K721,first\n"
               "S1,2,61,2,2,19,11,19,1,0,370,370,K101,E201,,second\n");
  ASSERT_EQ(answer.status, 200) << answer.body;
  const rapidjson::Document document = Parsed(answer.body);
  const rapidjson::Value& spell = document["Request"]["Spell"];
  EXPECT_EQ(std::string(document["Request"]["Group"].GetString()), "APC");
  EXPECT_EQ(std::string(spell["Id"].GetString()), "S1");
  ASSERT_EQ(spell["Episodes"].Size(), 2u);
  EXPECT_EQ(spell["Episodes"][0]["Diagnosis"].Size(), 1u) << "trailing empty values are dropped";
  EXPECT_EQ(std::string(spell["Episodes"][0]["Procedure"][1].GetString()), "K721");
  EXPECT_EQ(std::string(spell["Episodes"][1]["Diagnosis"][1].GetString()), "E201");
  ASSERT_EQ(document["Notes"].Size(), 1u);
  EXPECT_NE(std::string(document["Notes"][0].GetString()).find("Note"), std::string::npos);

  const struct {
    std::string method;
    std::string text;
    const char* says;
  } refused[] = {
      {"APC", "", "empty"},
      {"APC", header, "no row"},
      {"APC", header + "S1,1,61\n", "cells"},
      {"APC", header + "S1,1,61,2,2,19,11,19,1,0,370,370,K101,,,\nS2,1,61,2,2,19,11,19,1,0,370,370,K101,,,\n",
       "one spell"},
      {"NRD", "Id,RenalMod\n1,HD\n2,HD\n", "at most 1"},
      {"XYZ", header, "XYZ"},
      {"", header, "method"},
  };
  for (const auto& c : refused) {
    const ApiAnswer refusal = api_.Csv("", c.method, c.text);
    EXPECT_EQ(refusal.status, 400) << c.text;
    EXPECT_NE(ErrorOf(refusal).find(c.says), std::string::npos) << ErrorOf(refusal);
  }
}

}  // namespace
}  // namespace veltra::testing

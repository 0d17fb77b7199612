// The examples of docs/protocol.md are real: each request block, sent as it stands to a grouper of
// the demo tables, gets exactly the reply block that follows it (both compared compactly, member
// order included), and the schema and table counts blocks are parts of the real documents.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "veltra/veltra.h"

namespace veltra::testing {
namespace {

struct Block {
  std::string kind;  // what follows "json" in the fence: "request", "reply", "schema-method", ...
  std::string text;
  int line = 0;
};

std::vector<Block> JsonBlocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<Block> blocks;
  Block* open = nullptr;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (open != nullptr) {
      if (line == "```") {
        open = nullptr;
      } else {
        open->text += line + "\n";
      }
    } else if (line.starts_with("```json ")) {
      blocks.push_back({line.substr(8), "", number});
      open = &blocks.back();
    }
  }
  return blocks;
}

std::string Compact(const rapidjson::Value& value) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  value.Accept(writer);
  return out.GetString();
}

std::string Compact(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  return document.HasParseError() ? "not JSON: " + text : Compact(document);
}

template <typename Write>
std::string Document(Write write) {
  std::vector<char> buffer(static_cast<std::size_t>(write(nullptr, 0)));
  write(buffer.data(), buffer.size());
  return buffer.data();
}

class ProtocolDocTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = EncipherFolder(std::string(SourceDir()) + "/data/demo/reference",
                                              "protocol-demo-" + std::to_string(getpid()));
    veltra_error err;
    grouper_ = veltra_open(folder.c_str(), nullptr, 0, &err);
    ASSERT_NE(grouper_, nullptr) << err.message;
  }
  static void TearDownTestSuite() { veltra_close(grouper_); }

  static std::string Reply(const std::string& request) {
    return Document([&](char* buffer, std::size_t capacity) {
      return veltra_process(grouper_, request.data(), request.size(), buffer, capacity);
    });
  }

  const std::vector<Block> blocks_ = JsonBlocks(std::string(SourceDir()) + "/docs/protocol.md");
  static veltra_grouper* grouper_;
};

veltra_grouper* ProtocolDocTest::grouper_ = nullptr;

TEST_F(ProtocolDocTest, EveryRequestGetsTheReplyShownAfterIt) {
  int pairs = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].kind != "request") continue;
    ASSERT_LT(i + 1, blocks_.size()) << "line " << blocks_[i].line;
    ASSERT_EQ(blocks_[i + 1].kind, "reply") << "line " << blocks_[i + 1].line;
    EXPECT_EQ(Reply(blocks_[i].text), Compact(blocks_[i + 1].text))
        << "the request at line " << blocks_[i].line;
    ++pairs;
  }
  EXPECT_GE(pairs, 6);
}

TEST_F(ProtocolDocTest, EveryExplainedRequestGetsTheTraceShownAfterIt) {
  int pairs = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].kind != "explain-request") continue;
    ASSERT_LT(i + 1, blocks_.size()) << "line " << blocks_[i].line;
    ASSERT_EQ(blocks_[i + 1].kind, "trace") << "line " << blocks_[i + 1].line;
    const std::string& request = blocks_[i].text;
    std::vector<char> reply(1 << 16);
    std::vector<char> trace(1 << 20);
    int64_t traceSize = 0;
    const int64_t replySize =
        veltra_explain(grouper_, request.data(), request.size(), reply.data(), reply.size(),
                       trace.data(), trace.size(), 0, &traceSize);
    ASSERT_GT(replySize, 0);
    ASSERT_GT(traceSize, 0);
    EXPECT_EQ(std::string(reply.data()), Reply(request));
    EXPECT_EQ(std::string(trace.data()), Compact(blocks_[i + 1].text))
        << "the request at line " << blocks_[i].line;
    ++pairs;
  }
  EXPECT_GE(pairs, 1);
}

// Every step a trace of the demo activity holds is one the trace section describes.
TEST_F(ProtocolDocTest, EveryStepOfADemoTraceIsDescribed) {
  std::ifstream in(std::string(SourceDir()) + "/docs/protocol.md");
  const std::string document((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  const std::string section = document.substr(document.find("## The trace document"));
  std::set<std::string> steps;
  for (const char* method : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
    std::ifstream requests(std::string(SourceDir()) + "/data/demo/activity/" + method + ".jsonl");
    for (std::string request; std::getline(requests, request);) {
      std::vector<char> reply(1 << 16);
      std::vector<char> trace(1 << 24);
      int64_t traceSize = 0;
      veltra_explain(grouper_, request.data(), request.size(), reply.data(), reply.size(),
                     trace.data(), trace.size(), 0, &traceSize);
      rapidjson::Document parsed;
      parsed.Parse(trace.data());
      ASSERT_TRUE(parsed.IsObject());
      for (const rapidjson::Value& event : parsed["Trace"]["Events"].GetArray()) {
        steps.insert(event["Step"].GetString());
      }
    }
  }
  EXPECT_GT(steps.size(), 30u);
  for (const std::string& step : steps) {
    EXPECT_NE(section.find("`" + step + "`"), std::string::npos) << step << " is not described";
  }
}

TEST_F(ProtocolDocTest, SchemaAndTableCountBlocksArePartsOfTheRealDocuments) {
  rapidjson::Document schema;
  schema.Parse(Document([](char* buffer, std::size_t capacity) {
                 return veltra_schema(grouper_, buffer, capacity);
               }).c_str());
  ASSERT_TRUE(schema.IsObject());
  const std::string counts = Document([](char* buffer, std::size_t capacity) {
    return veltra_table_counts(grouper_, buffer, capacity);
  });
  int checked = 0;
  for (const Block& block : blocks_) {
    const std::string shown = Compact(block.text);
    if (block.kind == "schema-header") {
      EXPECT_EQ(shown, Compact(schema["SchemaHeader"])) << "line " << block.line;
    } else if (block.kind == "schema-method") {
      std::string real = "no such method";
      for (const rapidjson::Value& mode : schema["SpellEpisode"]["Modes"].GetArray()) {
        if (shown.find(std::string("{\"Name\":\"") + mode["Name"].GetString() + "\"") == 0) {
          real = Compact(mode);
        }
      }
      EXPECT_EQ(shown, real) << "line " << block.line;
    } else if (block.kind == "table-counts") {
      EXPECT_EQ(shown, counts) << "line " << block.line;
    } else {
      continue;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

}  // namespace
}  // namespace veltra::testing

// The informational exports and the processor object behind GetPlugin.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "plugin/reply_buffer.h"
#include "veltra/plugin.h"

namespace {

TEST(Exports, InformationalAnswers) {
  EXPECT_EQ(GetVersion(), 11);
  EXPECT_EQ(CS_VersionMjr(), 1);
  EXPECT_EQ(CS_VersionMnr(), 2);
  EXPECT_STREQ(CS_PluginName(), "Veltra_1718");
  EXPECT_STREQ(CS_ProtocolFormat(), "JSON");
  EXPECT_STREQ(CS_Description(), "Veltra 2017-18");

  PluginInfo info{};
  EXPECT_EQ(Info(&info), &info);
  EXPECT_EQ(info.versionMajor, 1);
  EXPECT_EQ(info.versionMinor, 2);
  EXPECT_STREQ(info.name, "Veltra_1718");
  EXPECT_STREQ(info.kind, "Processor");
  EXPECT_STREQ(info.protocolFormat, "JSON");
  EXPECT_STREQ(info.description, "Veltra 2017-18");
  EXPECT_EQ(Info(nullptr), nullptr);
}

TEST(Exports, GetPluginReachesTheSameProcessor) {
  IProcessor* processor = GetPlugin();
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(GetPlugin(), processor);
  const char* request = R"({"Group":"RENAL","Spell":{"Episodes":[{"Id":"1"}]}})";
  std::vector<char> viaObject(1024), viaExport(1024);
  int32_t a = processor->Process(0, request, viaObject.data(), viaObject.size());
  int32_t b = CS_Process(0, request, viaExport.data(), viaExport.size());
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::string(viaObject.data()), std::string(viaExport.data()));
}

TEST(Exports, PrepareWithoutReferenceFilesFails) {
  EXPECT_FALSE(CS_Prepare("/nonexistent/folder/"));
  EXPECT_STRNE(CS_LastError(), "");
  EXPECT_FALSE(CS_Prepare(nullptr));
}

TEST(Exports, LastErrorTextBelongsToTheThreadThatAsked) {
  EXPECT_FALSE(CS_Prepare("/nonexistent/first/"));
  const char* mine = CS_LastError();
  const std::string first = mine;
  EXPECT_NE(first.find("/nonexistent/first/"), std::string::npos) << first;
  std::string theirs;
  std::thread other([&theirs] {
    CS_Prepare("/nonexistent/second/");
    theirs = CS_LastError();
  });
  other.join();
  EXPECT_NE(theirs.find("/nonexistent/second/"), std::string::npos) << theirs;
  EXPECT_EQ(std::string(mine), first) << "unchanged until this thread asks again";
  EXPECT_EQ(std::string(CS_LastError()), theirs) << "the last Prepare of the process";
}

TEST(Exports, SchemaWithNoBufferWritesNothingAndTellsTheLength) {
  std::vector<char> whole(1 << 16);
  const int32_t fitted = CS_GetSchema(whole.data(), whole.size());
  ASSERT_GT(fitted, 1);
  EXPECT_EQ(CS_GetSchema(nullptr, 100), fitted - 1);
  char byte = 'x';
  EXPECT_EQ(CS_GetSchema(&byte, 0), fitted - 1);
  EXPECT_EQ(byte, 'x');
}

TEST(ReplyBuffer, StoresWhatFitsAndCountsEverything) {
  const std::string document = "0123456789AB";  // 12 characters
  std::vector<char> small(10, 'x');
  veltra::ReplyBuffer truncated(small.data(), small.size());
  for (char c : document) truncated.Put(c);
  truncated.Finish();
  EXPECT_EQ(truncated.length(), 12u);
  EXPECT_EQ(std::string(small.data()), "012345678");

  std::vector<char> enough(13, 'x');
  veltra::ReplyBuffer whole(enough.data(), enough.size());
  for (char c : document) whole.Put(c);
  whole.Finish();
  EXPECT_EQ(whole.length(), 13u);
  EXPECT_EQ(std::string(enough.data()), document);
}

}  // namespace

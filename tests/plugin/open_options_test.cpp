// What a host may ask of a reference set beyond opening it: the warnings of files not read to
// their end, refusing such a set, requiring SHA256SUMS, a request size limit; and the exports'
// default set, which a failing Prepare leaves in force, and their 32-bit result.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/processor.h"
#include "refdata/fixture_variants.h"
#include "support/fixtures.h"
#include "veltra/veltra.h"

namespace veltra::testing {
namespace {

namespace fs = std::filesystem;

std::string Document(int64_t (*write)(const veltra_grouper*, char*, size_t),
                     const veltra_grouper* g) {
  std::vector<char> buffer(1 << 16);
  const int64_t size = write(g, buffer.data(), buffer.size());
  return size > 0 ? std::string(buffer.data()) : "status " + std::to_string(-size);
}

// group-all with Lists cut after its first 4424 bytes (a whole number of blocks, mid-row).
std::string CutFolder() {
  static const std::string folder = [] {
    const std::string cut = FreshWorkFolder("open-options-cut");
    fs::copy(EncipheredFixture("group-all"), cut,
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    fs::resize_file(cut + "Lists.csv.enc", 4424);
    return cut;
  }();
  return folder;
}

TEST(OpenOptions, WarningsTellWhereReadingStoppedAndMayRefuseTheSet) {
  veltra_error err;
  veltra_grouper* whole = veltra_open(EncipheredFixture("group-all").c_str(), nullptr, 0, &err);
  ASSERT_NE(whole, nullptr) << err.message;
  EXPECT_EQ(Document(veltra_warnings, whole), R"({"Warnings":[]})");
  veltra_close(whole);

  veltra_grouper* cut = veltra_open(CutFolder().c_str(), nullptr, 0, &err);
  ASSERT_NE(cut, nullptr) << err.message;
  EXPECT_EQ(Document(veltra_warnings, cut),
            R"({"Warnings":["Lists.csv.enc line 322: reading stopped before the end of the text: )"
            R"(the row there has 1 field where 3 are expected; the file may be cut short"]})");
  veltra_close(cut);

  veltra_open_options options = VELTRA_OPEN_OPTIONS_INIT;
  options.refuse_warnings = 1;
  EXPECT_EQ(veltra_open_ex(CutFolder().c_str(), &options, &err), nullptr);
  EXPECT_EQ(err.code, VELTRA_ERROR_INCOMPLETE);
  EXPECT_NE(std::string(err.message).find("Lists.csv.enc line 322: reading stopped"),
            std::string::npos)
      << err.message;
  EXPECT_EQ(veltra_warnings(nullptr, nullptr, 0), -VELTRA_ERROR_HANDLE);
}

TEST(OpenOptions, RequiredChecksumsProveTheFolderWhole) {
  veltra_open_options options = VELTRA_OPEN_OPTIONS_INIT;
  options.require_checksums = 1;
  veltra_error err;
  veltra_grouper* g = veltra_open_ex(EncipheredFixture("group-all").c_str(), &options, &err);
  EXPECT_NE(g, nullptr) << err.message;
  veltra_close(g);

  const struct {
    const char* name;
    void (*damage)(const std::string& folder);
    const char* says;
  } cases[] = {
      {"changed", [](const std::string& folder) { fs::resize_file(folder + "Code.csv.enc", 4096); },
       "Code.csv.enc differs from its SHA-256 in SHA256SUMS"},
      {"unlisted",
       [](const std::string& folder) {
         std::ofstream(folder + "SHA256SUMS", std::ios::trunc) << "";
       },
       "ValidationLists.csv.enc is not listed in SHA256SUMS"},
      {"missing", [](const std::string& folder) { fs::remove(folder + "SHA256SUMS"); },
       "SHA256SUMS is missing from "},
  };
  for (const auto& test : cases) {
    const std::string folder = FreshWorkFolder(std::string("open-options-") + test.name);
    fs::copy(EncipheredFixture("group-all"), folder,
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    test.damage(folder);
    EXPECT_EQ(veltra_open_ex(folder.c_str(), &options, &err), nullptr) << test.name;
    EXPECT_EQ(err.code, VELTRA_ERROR_CHECKSUM) << test.name;
    EXPECT_NE(std::string(err.message).find(test.says), std::string::npos) << err.message;
    veltra_grouper* unasked = veltra_open(folder.c_str(), nullptr, 0, &err);
    EXPECT_NE(unasked, nullptr) << test.name << ": not asked for, not checked";
    veltra_close(unasked);
  }
}

TEST(OpenOptions, RequestsOverTheLimitAreRefused) {
  veltra_open_options options = VELTRA_OPEN_OPTIONS_INIT;
  options.max_request_bytes = 40;
  veltra_error err;
  veltra_grouper* g = veltra_open_ex(EncipheredFixture("group-all").c_str(), &options, &err);
  ASSERT_NE(g, nullptr) << err.message;
  const std::string fits = R"({"Group":"NRD","Spell":{"Id":"S"}})";
  const std::string longer = fits + std::string(40 - fits.size() + 1, ' ');
  char reply[512];
  EXPECT_GT(veltra_process(g, fits.data(), fits.size(), reply, sizeof(reply)), 3);
  EXPECT_EQ(veltra_process(g, longer.data(), longer.size(), reply, sizeof(reply)),
            -VELTRA_ERROR_TOO_LARGE);
  char trace[4096];
  int64_t traceSize = 0;
  EXPECT_EQ(veltra_explain(g, longer.data(), longer.size(), reply, sizeof(reply), trace,
                           sizeof(trace), 0, &traceSize),
            -VELTRA_ERROR_TOO_LARGE);
  EXPECT_EQ(traceSize, -VELTRA_ERROR_TOO_LARGE);
  EXPECT_STREQ(veltra_status_text(VELTRA_ERROR_TOO_LARGE), "the request is longer than the limit");
  veltra_close(g);

  // A structure of the first version, without the members added since, is still read.
  veltra_open_options first = VELTRA_OPEN_OPTIONS_INIT;
  first.size = offsetof(veltra_open_options, refuse_warnings);
  g = veltra_open_ex(EncipheredFixture("group-all").c_str(), &first, &err);
  EXPECT_NE(g, nullptr) << err.message;
  veltra_close(g);
}

std::string Reply(Processor& processor, const std::string& request) {
  std::vector<char> reply(1 << 16);
  const int32_t length = processor.Process(0, request.c_str(), reply.data(), reply.size());
  return length > 0 ? std::string(reply.data()) : "";
}

TEST(DefaultSet, APrepareThatFailsLeavesAWholeSetInForce) {
  const std::string apc = R"({"Group":"APC","Spell":{"Episodes":[{"Diagnosis":["A011"]}]}})";
  const std::string acc = R"({"Group":"ACC","Spell":{"Episodes":[{"Id":"1"}]}})";
  Processor processor;
  // First a set whose tables load but whose other methods fail: in force, as the first always was.
  EXPECT_FALSE(processor.Prepare(EncipheredFixture("modes-acc").c_str()));
  const std::string partialAcc = Reply(processor, acc);
  EXPECT_EQ(partialAcc.find("Internal grouping processor error"), std::string::npos) << partialAcc;
  // Then a whole set, which replaces it.
  ASSERT_TRUE(processor.Prepare(EncipheredFixture("group-all").c_str())) << processor.LastError();
  const std::string before = Reply(processor, apc);
  const std::string beforeAcc = Reply(processor, acc);
  // Then sets that fail: the whole set answers as before.
  EXPECT_FALSE(processor.Prepare(EncipheredFixture("modes-acc").c_str()));
  EXPECT_NE(processor.LastError().find("the reference data prepared before stays in force"),
            std::string::npos)
      << processor.LastError();
  const std::string cutTriggers = FreshWorkFolder("default-set-cut-triggers");
  fs::copy(EncipheredFixture("group-all"), cutTriggers,
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  fs::resize_file(cutTriggers + "TriggerAndRulesToHrg.csv.enc", 100);
  EXPECT_FALSE(processor.Prepare(cutTriggers.c_str()));
  EXPECT_NE(processor.LastError().find("files not read to their end: TriggerAndRulesToHrg"),
            std::string::npos)
      << processor.LastError();
  EXPECT_FALSE(processor.Prepare(nullptr));
  processor.SetReferenceDataKey("not the key");
  EXPECT_FALSE(processor.Prepare(EncipheredFixture("group-all").c_str()));
  EXPECT_EQ(Reply(processor, apc), before);
  EXPECT_EQ(Reply(processor, acc), beforeAcc);
}

TEST(DefaultSet, AReplyLongerThanTheResultCanTellIsRefused) {
  // One episode whose 1 MiB Id is asked for 2100 times: a reply of 2.2 GB, counted, not stored.
  Processor processor;
  ASSERT_TRUE(processor.Prepare(EncipheredFixture("group-all").c_str()));
  std::string request = R"({"Group":"NRD","ExtraEpisodeItems":[)";
  for (int i = 0; i < 2100; ++i) request += i == 0 ? R"("Id")" : R"(,"Id")";
  request += R"(],"Spell":{"Episodes":[{"Id":")" + std::string(1 << 20, 'x') + R"("}]}})";
  char reply[256];
  EXPECT_EQ(processor.Process(0, request.c_str(), reply, sizeof(reply)), 3);
  EXPECT_STREQ(reply, "{}");
  EXPECT_NE(processor.LastError().find("more than the result of CS_Process can tell"),
            std::string::npos)
      << processor.LastError();
  EXPECT_GT(processor.Process(0, R"({"Group":"NRD","Spell":{}})", reply, sizeof(reply)), 3);
  EXPECT_EQ(processor.LastError().find("more than the result"), std::string::npos)
      << "the next request answers as before";
}

}  // namespace
}  // namespace veltra::testing

// The batch C interface (veltra/batch.h) against the command's engine: the same output, errors
// and warnings for text in memory as RunBatch (what `veltra group` runs) writes for the file;
// pieces cut at the scan's cuts give together what the whole text gives; and the status of every
// misuse. (The Python tests compare with the command itself.)
#include "veltra/batch.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/run.h"
#include "support/fixtures.h"

namespace veltra::tool {
namespace {

using veltra::testing::PluginPath;

using veltra::testing::ReadFile;

std::string DemoData() {
  static const std::string folder = veltra::testing::EncipherFolder(
      std::string(veltra::testing::SourceDir()) + "/data/demo/reference", "batch-exports-data");
  return folder;
}

std::string Extract() {
  return ReadFile(std::string(veltra::testing::SourceDir()) +
                  "/data/demo/activity/apc-extract.csv");
}

// The plug-in as a host loads it, with one grouper of the demo data open.
struct Host {
  void* library = dlopen(PluginPath(), RTLD_NOW | RTLD_LOCAL);
  veltra_open_fn open = reinterpret_cast<veltra_open_fn>(dlsym(library, "veltra_open"));
  veltra_close_fn close = reinterpret_cast<veltra_close_fn>(dlsym(library, "veltra_close"));
  veltra_batch_plugin* plugin = veltra_batch_load(PluginPath(), nullptr);
  veltra_grouper* grouper = open(DemoData().c_str(), nullptr, 0, nullptr);

  ~Host() {
    close(grouper);
    veltra_batch_release(plugin);
  }
};

struct SilentListener : BatchListener {
  void Warning(const BatchWarning&) override {}
};

struct RunResult {
  veltra_status status = VELTRA_OK;
  int exitCode = -1;
  std::string failure, output, errors, warnings;
  uint64_t rowsRead = 0;
};

RunResult Group(const Host& host, const std::vector<veltra_batch_input>& inputs,
                veltra_batch_options options) {
  RunResult run;
  veltra_batch_result* result = nullptr;
  run.status = veltra_batch_group(host.plugin, host.grouper, inputs.data(), inputs.size(), &options,
                                  &result);
  if (result == nullptr) return run;
  run.exitCode = result->exit_code;
  run.failure = result->failure;
  run.output.assign(result->output, result->output_len);
  run.errors.assign(result->errors, result->errors_len);
  run.warnings.assign(result->warnings, result->warnings_len);
  run.rowsRead = result->rows_read;
  veltra_batch_free(result);
  return run;
}

veltra_batch_options Options(const char* method = "APC") {
  veltra_batch_options options = VELTRA_BATCH_OPTIONS_INIT;
  options.method = method;
  options.threads = 2;
  options.errors = 1;
  return options;
}

TEST(BatchExportsTest, GroupsTextAsTheCommandGroupsTheFile) {
  Host host;
  ASSERT_NE(host.plugin, nullptr);
  ASSERT_NE(host.grouper, nullptr);
  // The command's own run: RunBatch on the file, through the same plug-in and grouper.
  const std::string work = veltra::testing::FreshWorkFolder("batch-exports-command");
  const std::string input =
      std::string(veltra::testing::SourceDir()) + "/data/demo/activity/apc-extract.csv";
  Plugin plugin;
  std::string error;
  ASSERT_TRUE(plugin.Load(PluginPath(), error)) << error;
  BatchOptions command;
  command.method = "APC";
  command.inputs = {input};
  command.output = work + "out.csv";
  command.errors = work + "errors.csv";
  SilentListener silent;
  ASSERT_EQ(RunBatch(GroupingSet(plugin, host.grouper), command, silent).exitCode, 0);
  const std::string text = Extract();
  const RunResult run = Group(host, {{input.c_str(), text.data(), text.size(), 0}}, Options());
  ASSERT_EQ(run.status, VELTRA_OK);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, ReadFile(work + "out.csv"));
  EXPECT_EQ(run.errors, ReadFile(work + "errors.csv"));
  // The carried "Note" column draws the command's warning, as a row of the warnings CSV.
  EXPECT_EQ(run.warnings.substr(0, run.warnings.find('\n')), "File,Line,LastLine,Message");
  EXPECT_NE(run.warnings.find(input + ",1,1,Note: not an item of APC"), std::string::npos)
      << run.warnings;
}

TEST(BatchExportsTest, PiecesCutAtTheScansCutsGroupAsTheWhole) {
  Host host;
  const std::string text = Extract();
  const RunResult whole = Group(host, {{"x.csv", text.data(), text.size(), 0}}, Options());
  veltra_batch_scan_options scanOptions = VELTRA_BATCH_SCAN_OPTIONS_INIT;
  veltra_batch_scan* head = nullptr;
  ASSERT_EQ(veltra_batch_scan_text(text.data(), text.size(), &scanOptions, &head), VELTRA_OK);
  const std::string header = text.substr(0, head->header_size);
  veltra_batch_scan_free(head);
  scanOptions.header = header.data();
  scanOptions.header_len = header.size();
  scanOptions.mid_line = 1;
  for (std::size_t nominal = header.size() + 1; nominal < text.size(); nominal += 97) {
    veltra_batch_scan* scan = nullptr;
    ASSERT_EQ(veltra_batch_scan_text(text.data() + nominal - 1, text.size() - nominal + 1,
                                     &scanOptions, &scan),
              VELTRA_OK);
    if (scan->cut < 0) {
      veltra_batch_scan_free(scan);
      continue;
    }
    const std::size_t cut = nominal - 1 + static_cast<std::size_t>(scan->cut);
    veltra_batch_scan_free(scan);
    const std::string first = text.substr(0, cut);
    const std::string second = header + text.substr(cut);
    const uint64_t linesBefore =
        static_cast<uint64_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(header.size()),
                                         text.begin() + static_cast<std::ptrdiff_t>(cut), '\n'));
    const RunResult a = Group(host, {{"x.csv", first.data(), first.size(), 0}}, Options());
    const RunResult b =
        Group(host, {{"x.csv", second.data(), second.size(), linesBefore}}, Options());
    const std::string outputHeader = a.output.substr(0, a.output.find('\n') + 1);
    const std::string errorsHeader = a.errors.substr(0, a.errors.find('\n') + 1);
    EXPECT_EQ(a.output + b.output.substr(outputHeader.size()), whole.output) << cut;
    EXPECT_EQ(a.errors + b.errors.substr(errorsHeader.size()), whole.errors) << cut;
    EXPECT_EQ(a.rowsRead + b.rowsRead, whole.rowsRead);
  }
}

TEST(BatchExportsTest, NumbersSpellsAfterThoseOfEarlierPieces) {
  Host host;
  const std::string text = "Id,Diagnosis\n1,A01\n1,B02\n";
  veltra_batch_options options = Options();
  options.spells_before = 41;
  const RunResult run = Group(host, {{nullptr, text.data(), text.size(), 10}}, options);
  ASSERT_EQ(run.status, VELTRA_OK);
  EXPECT_NE(run.output.find("\n42,1,"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n43,1,"), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find("42,1,12,"), std::string::npos) << run.errors;
}

TEST(BatchExportsTest, SaysWhatIsWrongWithEachMisuse) {
  Host host;
  const std::string text = Extract();
  const veltra_batch_input input{nullptr, text.data(), text.size(), 0};
  veltra_batch_result* result = nullptr;
  veltra_batch_options options = Options();
  EXPECT_EQ(veltra_batch_group(nullptr, host.grouper, &input, 1, &options, &result),
            VELTRA_ERROR_ARGUMENT);
  EXPECT_EQ(veltra_batch_group(host.plugin, host.grouper, &input, 0, &options, &result),
            VELTRA_ERROR_ARGUMENT);
  EXPECT_EQ(result, nullptr);
  options.size = sizeof(options) - 8;
  EXPECT_EQ(veltra_batch_group(host.plugin, host.grouper, &input, 1, &options, &result),
            VELTRA_ERROR_ARGUMENT);
  options = Options(nullptr);
  EXPECT_EQ(veltra_batch_group(host.plugin, host.grouper, &input, 1, &options, &result),
            VELTRA_ERROR_ARGUMENT);
  const veltra_batch_input broken{nullptr, nullptr, 5, 0};
  options = Options();
  EXPECT_EQ(veltra_batch_group(host.plugin, host.grouper, &broken, 1, &options, &result),
            VELTRA_ERROR_ARGUMENT);

  // A grouper of another copy of the library (the one linked into this test) is not open here.
  veltra_grouper* foreign = veltra_open(DemoData().c_str(), nullptr, 0, nullptr);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(veltra_batch_group(host.plugin, foreign, &input, 1, &options, &result),
            VELTRA_ERROR_HANDLE);
  veltra_close(foreign);
  veltra_grouper* closed = host.open(DemoData().c_str(), nullptr, 0, nullptr);
  host.close(closed);
  EXPECT_EQ(veltra_batch_group(host.plugin, closed, &input, 1, &options, &result),
            VELTRA_ERROR_HANDLE);

  // Reasons of the data are runs that failed, as the command reports them.
  const RunResult unknown = Group(host, {input}, Options("XYZ"));
  EXPECT_EQ(unknown.status, VELTRA_OK);
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.failure.find("XYZ"), std::string::npos);
  const RunResult empty = Group(host, {{"empty.csv", "", 0, 0}}, Options());
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.failure, "empty.csv is empty: a header row is needed");

  veltra_error error{};
  EXPECT_EQ(veltra_batch_load("/nonexistent/libveltra_1718.so", &error), nullptr);
  EXPECT_EQ(error.code, VELTRA_ERROR_FILE);
  EXPECT_NE(std::string(error.message).find("/nonexistent/libveltra_1718.so"), std::string::npos);
}

}  // namespace
}  // namespace veltra::tool

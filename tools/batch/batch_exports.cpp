// The exported functions of the batch C interface (veltra/batch.h): RunBatch over texts in memory,
// read through memory streams and written into buffers the result owns.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "batch/csv_writer.h"
#include "batch/file_pieces.h"
#include "batch/run.h"
#include "veltra/batch.h"

struct veltra_batch_plugin {
  veltra::tool::Plugin plugin;
};

namespace veltra::tool {
namespace {

// A text the stream functions write, growing as needed; its buffer is taken by the result.
class MemoryOutput {
 public:
  MemoryOutput() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryOutput() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;

  std::FILE* file() const { return file_; }
  // Ends the stream and hands its text over (NUL-terminated); null when the memory ran out.
  char* Take(std::size_t& size) {
    const bool closed = file_ != nullptr && std::fclose(file_) == 0;
    file_ = nullptr;
    char* data = closed ? data_ : nullptr;
    if (!closed) std::free(data_);
    data_ = nullptr;
    size = closed ? size_ : 0;
    return data;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// veltra_batch_result as allocated here, with what its pointers point to.
struct OwnedResult : veltra_batch_result {
  // cppcheck-suppress uninitDerivedMemberVar ; the base is value-initialised: every member zero
  OwnedResult() : veltra_batch_result{} {}
  OwnedResult(const OwnedResult&) = delete;
  OwnedResult& operator=(const OwnedResult&) = delete;

  std::string failureText;
  std::string warningsText;
  char* outputText = nullptr;
  char* errorsText = nullptr;

  ~OwnedResult() {
    std::free(outputText);
    std::free(errorsText);
  }
};

// The warnings as a CSV, one row each.
class CollectingListener : public BatchListener {
 public:
  explicit CollectingListener(std::string& text) : out_(text) {
    for (const char* name : {"File", "Line", "LastLine", "Message"}) out_.Cell(name);
    out_.EndRow();
  }

  void Warning(const BatchWarning& warning) override {
    out_.Cell(warning.file);
    out_.Cell(std::to_string(warning.line));
    out_.Cell(std::to_string(std::max(warning.lastLine, warning.line)));
    out_.Cell(warning.text);
    out_.EndRow();
  }

 private:
  CsvRowWriter out_;
};

// Copies the caller's options: a smaller structure is refused, a larger one accepted when the
// members this library does not know are all zero.
template <typename Options>
bool ReadSized(const Options* given, Options& options) {
  if (given == nullptr || given->size < sizeof(Options)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(given);
  for (std::size_t i = sizeof(Options); i < given->size; ++i) {
    if (bytes[i] != 0) return false;
  }
  std::memcpy(&options, given, sizeof(Options));
  return true;
}

BatchOptions ToBatchOptions(const veltra_batch_options& given) {
  BatchOptions options;
  options.method = given.method;
  options.threads = std::max(given.threads, 0);
  options.separator = given.separator;
  if (given.carry != nullptr) {
    std::string names = given.carry;
    for (std::size_t start = 0; start <= names.size();) {
      std::size_t end = std::min(names.find(',', start), names.size());
      if (end > start) options.carried.push_back(names.substr(start, end - start));
      start = end + 1;
    }
  }
  options.strict = given.strict != 0;
  options.unsorted = given.unsorted != 0;
  if (given.unsorted_memory != 0) options.unsortedMemory = given.unsorted_memory;
  if (given.max_spell_rows != 0) options.maxSpellRows = given.max_spell_rows;
  options.fileColumn = given.file_column != 0;
  options.spellsBefore = given.spells_before;
  return options;
}

veltra_status Group(const veltra_batch_plugin& loaded, const veltra_grouper* g,
                    const veltra_batch_input* inputs, std::size_t count,
                    const veltra_batch_options& given, veltra_batch_result** result) {
  const int64_t probe = loaded.plugin.api().SchemaOf(g, nullptr, 0);
  if (probe < 0) return static_cast<veltra_status>(-probe);
  BatchOptions options = ToBatchOptions(given);
  std::vector<std::unique_ptr<TextStream>> streams;
  for (std::size_t i = 0; i < count; ++i) {
    const veltra_batch_input& input = inputs[i];
    streams.push_back(std::make_unique<TextStream>(std::string_view(input.text, input.len)));
    if (streams.back()->file() == nullptr) return VELTRA_ERROR_MEMORY;
    options.inputStreams.push_back(
        {input.name != nullptr ? input.name : "input " + std::to_string(i + 1),
         streams.back()->file(), input.len, input.lines_before});
  }
  MemoryOutput output;
  MemoryOutput errors;
  if (output.file() == nullptr || (given.errors != 0 && errors.file() == nullptr)) {
    return VELTRA_ERROR_MEMORY;
  }
  options.outputStream = output.file();
  if (given.errors != 0) options.errorsStream = errors.file();

  auto owned = std::make_unique<OwnedResult>();
  CollectingListener listener(owned->warningsText);
  const BatchOutcome outcome = RunBatch(GroupingSet(loaded.plugin, g), options, listener);
  std::size_t outputSize = 0;
  std::size_t errorsSize = 0;
  owned->outputText = output.Take(outputSize);
  owned->errorsText = given.errors != 0 ? errors.Take(errorsSize) : nullptr;
  if (owned->outputText == nullptr || (given.errors != 0 && owned->errorsText == nullptr)) {
    return VELTRA_ERROR_MEMORY;
  }
  owned->failureText = outcome.failure;
  veltra_batch_result& out = *owned;
  out.exit_code = outcome.exitCode;
  out.failure = owned->failureText.c_str();
  out.output = owned->outputText;
  out.output_len = outputSize;
  out.errors = owned->errorsText != nullptr ? owned->errorsText : "";
  out.errors_len = errorsSize;
  out.warnings = owned->warningsText.c_str();
  out.warnings_len = owned->warningsText.size();
  out.rows_read = outcome.rowsRead;
  out.rows_written = outcome.rowsWritten;
  out.rows_rejected = outcome.rowsRejected;
  out.spells_grouped = outcome.summary.spellsGrouped;
  out.episodes_grouped = outcome.summary.episodesGrouped;
  *result = owned.release();
  return VELTRA_OK;
}

// veltra_batch_scan as allocated here.
struct OwnedScan : veltra_batch_scan {
  // cppcheck-suppress uninitDerivedMemberVar ; the base is value-initialised: every member zero
  OwnedScan() : veltra_batch_scan{} {}
  PieceScan piece;
};

}  // namespace
}  // namespace veltra::tool

using veltra::tool::OwnedResult;
using veltra::tool::OwnedScan;

veltra_batch_plugin* veltra_batch_load(const char* plugin_path, veltra_error* err) {
  auto report = [err](veltra_status status, const std::string& message) {
    if (err == nullptr) return;
    err->code = status;
    const std::size_t length = std::min(message.size(), sizeof(err->message) - 1);
    std::memcpy(err->message, message.data(), length);
    err->message[length] = '\0';
  };
  if (plugin_path == nullptr) {
    report(VELTRA_ERROR_ARGUMENT, "no path of the plug-in");
    return nullptr;
  }
  try {
    auto loaded = std::make_unique<veltra_batch_plugin>();
    std::string error;
    if (!loaded->plugin.Load(plugin_path, error)) {
      report(VELTRA_ERROR_FILE, error);
      return nullptr;
    }
    report(VELTRA_OK, "");
    return loaded.release();
  } catch (const std::bad_alloc&) {
    report(VELTRA_ERROR_MEMORY, "not enough memory");
    return nullptr;
  }
}

void veltra_batch_release(veltra_batch_plugin* plugin) { delete plugin; }

veltra_status veltra_batch_group(const veltra_batch_plugin* plugin, const veltra_grouper* g,
                                 const veltra_batch_input* inputs, size_t count,
                                 const veltra_batch_options* options,
                                 veltra_batch_result** result) {
  if (result != nullptr) *result = nullptr;
  veltra_batch_options given{};
  if (plugin == nullptr || inputs == nullptr || count == 0 || result == nullptr ||
      !veltra::tool::ReadSized(options, given) || given.method == nullptr) {
    return VELTRA_ERROR_ARGUMENT;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (inputs[i].text == nullptr && inputs[i].len != 0) return VELTRA_ERROR_ARGUMENT;
  }
  if (g == nullptr) return VELTRA_ERROR_HANDLE;
  try {
    return veltra::tool::Group(*plugin, g, inputs, count, given, result);
  } catch (const std::bad_alloc&) {
    return VELTRA_ERROR_MEMORY;
  }
}

void veltra_batch_free(veltra_batch_result* result) { delete static_cast<OwnedResult*>(result); }

veltra_status veltra_batch_scan_text(const char* text, size_t len,
                                     const veltra_batch_scan_options* options,
                                     veltra_batch_scan** scan) {
  if (scan != nullptr) *scan = nullptr;
  veltra_batch_scan_options given{};
  if (scan == nullptr || (text == nullptr && len != 0) ||
      !veltra::tool::ReadSized(options, given) ||
      (given.header != nullptr && given.header_len == 0)) {
    return VELTRA_ERROR_ARGUMENT;
  }
  try {
    veltra::tool::PieceSettings settings;
    if (given.header != nullptr) settings.header = std::string_view(given.header, given.header_len);
    settings.separator = given.separator;
    settings.midLine = given.mid_line != 0;
    settings.atEnd = given.at_end != 0;
    auto owned = std::make_unique<OwnedScan>();
    if (!veltra::tool::ScanPiece(std::string_view(text != nullptr ? text : "", len), settings,
                                 owned->piece)) {
      return VELTRA_ERROR_MEMORY;
    }
    const veltra::tool::PieceScan& piece = owned->piece;
    veltra_batch_scan& out = *owned;
    out.header_size = piece.headerSize;
    out.start = piece.start;
    out.cut = piece.cut;
    out.lines = piece.lines;
    out.rows = piece.rows;
    out.spell_count = piece.spellHashes.size();
    out.spell_hashes = piece.spellHashes.data();
    out.spell_lines = piece.spellLines.data();
    *scan = owned.release();
    return VELTRA_OK;
  } catch (const std::bad_alloc&) {
    return VELTRA_ERROR_MEMORY;
  }
}

void veltra_batch_scan_free(veltra_batch_scan* scan) { delete static_cast<OwnedScan*>(scan); }

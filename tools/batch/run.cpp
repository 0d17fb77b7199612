#include "batch/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "batch/layout.h"
#include "batch/pipeline.h"
#include "batch/schema.h"
#include "batch/spell_grouper.h"
#include "batch/spells.h"
#include "batch/csv_reader.h"
#include "batch/progress.h"

namespace veltra::tool {
namespace {

constexpr std::size_t kChunkRows = 256;

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr && file != stdin && file != stdout) std::fclose(file);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool IsStandard(const std::string& path) { return path.empty() || path == "-"; }

File Open(const std::string& path, bool forWriting, std::FILE* messages) {
  if (IsStandard(path)) return File(forWriting ? stdout : stdin);
  File file(std::fopen(path.c_str(), forWriting ? "wb" : "rb"));
  if (!file) {
    std::fprintf(messages, "veltra group: cannot open %s: %s\n", path.c_str(),
                 std::strerror(errno));
  }
  return file;
}

uint64_t SizeOf(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<uint64_t>(status.st_size);
}

int ThreadCount(int requested) {
  if (requested > 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

bool WriteAll(std::FILE* file, const std::string& text) {
  return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

std::string LinePrefix(uint64_t line) { return "line " + std::to_string(line) + ": "; }

struct BatchFiles {
  File input;
  File output;
  File errors;  // null without --errors
};

bool OpenFiles(const BatchOptions& options, std::FILE* messages, BatchFiles& files) {
  files.input = Open(options.input, false, messages);
  if (!files.input) return false;
  files.output = Open(options.output, true, messages);
  if (!files.output) return false;
  if (options.errors.empty()) return true;
  files.errors = Open(options.errors, true, messages);
  return files.errors != nullptr;
}

bool ReadHeader(CsvReader& reader, std::FILE* messages, CsvRow& header) {
  if (reader.Next(header) == CsvReader::Status::kEnd) {
    std::fprintf(messages, "veltra group: the input is empty: a header row is needed\n");
    return false;
  }
  if (!reader.problem().empty()) {
    std::fprintf(messages, "veltra group: line %llu (header): %s\n",
                 static_cast<unsigned long long>(reader.line()), reader.problem().c_str());
    return false;
  }
  return true;
}

bool WriteHeaders(const BatchLayout& layout, const MethodSchema& schema, const BatchFiles& files) {
  std::string text;
  CsvRowWriter row(text);
  layout.WriteOutputHeader(row, schema);
  bool written = WriteAll(files.output.get(), text);
  if (files.errors) {
    text.clear();
    WriteErrorHeader(row);
    written &= WriteAll(files.errors.get(), text);
  }
  return written;
}

// Hands every well-formed row to the assembler and reports the others; returns their number.
uint64_t FeedRows(CsvReader& reader, const BatchLayout& layout, SpellAssembler& assembler,
                  ProgressReport& progress) {
  uint64_t badRows = 0;
  for (CsvRow cells;;) {
    const CsvReader::Status status = reader.Next(cells);
    if (status == CsvReader::Status::kEnd) break;
    if (status == CsvReader::Status::kMalformed) {
      progress.Message(LinePrefix(reader.line()) + reader.problem() + "; the row is not grouped");
      ++badRows;
    } else if (cells.size() != layout.cellCount) {
      progress.Message(LinePrefix(reader.line()) + "the row has " + std::to_string(cells.size()) +
                       " cells where the header has " + std::to_string(layout.cellCount) +
                       "; it is not grouped");
      ++badRows;
    } else {
      assembler.Add(reader.line(), std::move(cells));
    }
  }
  return badRows;
}

}  // namespace

int RunBatchGrouping(const Plugin& plugin, const BatchOptions& options, std::FILE* messages) {
  MethodSchema schema;
  std::string error;
  if (!ReadMethodSchema(plugin.Schema(), options.method, schema, error)) {
    std::fprintf(messages, "veltra group: %s\n", error.c_str());
    return 1;
  }
  BatchFiles files;
  if (!OpenFiles(options, messages, files)) return 1;
  ProgressReport progress(messages, options.progress && isatty(fileno(messages)),
                          SizeOf(files.input.get()));
  CsvReader reader(files.input.get());
  CsvRow header;
  if (!ReadHeader(reader, messages, header)) return 1;
  std::vector<std::string> notes;
  const BatchLayout layout = BuildLayout(header, schema, notes);
  for (const std::string& note : notes) progress.Message(LinePrefix(reader.line()) + note);
  bool written = WriteHeaders(layout, schema, files);

  const int threads = ThreadCount(options.threads);
  std::vector<std::unique_ptr<SpellGrouper>> groupers;
  for (int i = 0; i < threads; ++i) {
    groupers.push_back(
        std::make_unique<SpellGrouper>(plugin, schema, layout, files.errors != nullptr));
  }
  BatchSummary summary;
  uint64_t rowsWritten = 0;
  BatchPipeline pipeline(
      threads,
      [&](int worker, BatchChunk& chunk, ChunkResult& result) {
        for (const SpellRows& spell : chunk.spells) groupers[worker]->Group(spell, result);
      },
      [&](ChunkResult& result) {
        written &= WriteAll(files.output.get(), result.output);
        if (files.errors) written &= WriteAll(files.errors.get(), result.errors);
        summary.Merge(result.summary);
        rowsWritten += result.rows;
        progress.Update(rowsWritten, reader.bytesRead());
      });
  SpellAssembler assembler(
      layout, schema.name, schema.maxEpisodes, kChunkRows,
      [&](BatchChunk&& chunk) { pipeline.Submit(std::move(chunk)); },
      [&](const std::string& note) { progress.Message(note); });

  const uint64_t badRows = FeedRows(reader, layout, assembler, progress);
  assembler.Finish();
  pipeline.Finish();
  progress.Finish();
  written &= std::fflush(files.output.get()) == 0;
  if (files.errors) written &= std::fflush(files.errors.get()) == 0;

  summary.rowsNotGrouped += badRows;
  summary.Print(messages, progress.Seconds());
  if (!written) {
    std::fprintf(messages, "veltra group: writing the output failed: %s\n", std::strerror(errno));
    return 1;
  }
  return summary.rowsNotGrouped > 0 ? 1 : 0;
}

}  // namespace veltra::tool

#include "batch/run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "batch/file_checks.h"
#include "batch/layout.h"
#include "batch/output_file.h"
#include "batch/piece_feed.h"
#include "batch/piece_grouper.h"
#include "batch/pipeline.h"
#include "batch/row_chunker.h"
#include "batch/schema.h"
#include "batch/spell_grouper.h"
#include "batch/spell_places.h"
#include "batch/spells.h"

namespace veltra::tool {
namespace {

constexpr std::size_t kChunkRows = 256;

struct InputFile {
  std::string name;
  std::FILE* file = nullptr;
  bool standard = false;
  bool borrowed = false;  // a stream of the caller's: never closed here
  uint64_t size = 0;      // 0 when unknown (a pipe)
  uint64_t linesBefore = 0;
  FileStamp stamp;  // as opened, to see whether it changes while it is read
  std::unique_ptr<CsvReader> reader;
  CsvRow header;

  ~InputFile() {
    if (file != nullptr && !standard && !borrowed) std::fclose(file);
  }
};

// The input as messages name it.
std::string ShownName(const InputFile& input) {
  return input.standard ? "standard input" : input.name;
}

using Inputs = std::vector<std::unique_ptr<InputFile>>;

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

std::string SeparatorName(char separator) {
  switch (separator) {
    case ',':
      return "\",\" (comma)";
    case ';':
      return "\";\" (semicolon)";
    case '\t':
      return "tab";
    case '|':
      return "\"|\" (bar)";
    default:
      return std::string("\"") + separator + "\"";
  }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Refuses (exit 2), before anything is opened, an output that is an input, another output or a
// folder.
bool OutputsChecked(const BatchOptions& options, BatchOutcome& outcome) {
  std::vector<NamedFile> inputs;
  if (options.inputStreams.empty()) {
    for (const std::string& name : options.inputs) inputs.push_back({name, "the input"});
    if (inputs.empty()) inputs.push_back({"-", "the input"});
  }
  std::vector<NamedFile> outputs;
  if (options.outputStream == nullptr && !options.discardOutput) {
    outputs.push_back({options.output, "the output (-o)"});
  }
  if (options.errorsStream == nullptr && !options.errors.empty()) {
    outputs.push_back({options.errors, "the errors file (--errors)"});
  }
  if (!options.explain.empty())
    outputs.push_back({TracesPath(options), "the traces file (--explain)"});
  outcome.exitCode = 2;
  for (const NamedFile& output : outputs) {
    struct stat status {};
    if (output.path != "-" && stat(output.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      outcome.failure = output.role + " " + output.path + " is a folder: name a file";
      return false;
    }
  }
  if (!CheckDistinctFiles(inputs, outputs, outcome.failure)) return false;
  outcome.exitCode = 1;
  return true;
}

// Opens every input; false with `outcome` saying why (exit 2 for a folder).
bool OpenInputs(const BatchOptions& options, Inputs& inputs, BatchOutcome& outcome) {
  for (const BatchStream& stream : options.inputStreams) {
    auto input = std::make_unique<InputFile>();
    input->name = stream.name;
    input->file = stream.file;
    input->borrowed = true;
    input->size = stream.size;
    input->stamp = StampOf(stream.file);
    input->linesBefore = stream.linesBefore;
    input->reader = std::make_unique<CsvReader>(input->file, options.limits);
    inputs.push_back(std::move(input));
  }
  if (!inputs.empty()) return true;
  std::vector<std::string> names = options.inputs;
  if (names.empty()) names.push_back("-");
  for (const std::string& name : names) {
    auto input = std::make_unique<InputFile>();
    input->name = name;
    input->standard = name == "-";
    input->file = input->standard ? stdin : std::fopen(name.c_str(), "rb");
    if (input->file == nullptr) {
      outcome.failure = "cannot open " + name + ": " + std::strerror(errno);
      return false;
    }
    struct stat status {};
    if (fstat(fileno(input->file), &status) == 0 && S_ISDIR(status.st_mode)) {
      outcome.exitCode = 2;
      outcome.failure = name + " is a folder, not a CSV file";
      return false;
    }
    input->size = SizeOf(input->file);
    input->stamp = StampOf(input->file);
    input->reader = std::make_unique<CsvReader>(input->file, options.limits);
    inputs.push_back(std::move(input));
  }
  return true;
}

// Reads the header of each input (with its own separator) and checks it against the first.
bool ReadHeaders(const BatchOptions& options, Inputs& inputs, BatchListener& listener,
                 BatchOutcome& outcome) {
  for (auto& input : inputs) {
    CsvReader& reader = *input->reader;
    const std::string where = ShownName(*input) + ": ";
    if (options.separator != 0) {
      reader.SetSeparator(options.separator);
    } else if (reader.SniffSeparator() != ',') {
      listener.Warning({ShownName(*input), 1, 1,
                        "the columns are separated by " + SeparatorName(reader.separator()) +
                            ", as the header shows (--separator sets another)"});
    }
    outcome.separators.push_back(reader.separator());
    if (reader.Next(input->header) == CsvReader::Status::kEnd) {
      outcome.failure = ShownName(*input) + " is empty: a header row is needed";
      return false;
    }
    if (!reader.problem().empty()) {
      outcome.exitCode = 2;
      outcome.failure = where + "line " + std::to_string(reader.line()) +
                        " (header): not a CSV extract: " + reader.problem();
      return false;
    }
    reader.ExpectCells(input->header.size());
    reader.SkipLineNumbers(input->linesBefore);
    const CsvRow& first = inputs.front()->header;
    if (input->header == first) continue;
    std::size_t column = 0;
    while (column < first.size() && column < input->header.size() &&
           first[column] == input->header[column]) {
      ++column;
    }
    auto nameAt = [](const CsvRow& header, std::size_t at) {
      return at < header.size() ? "column " + std::to_string(at + 1) + " is " + Quoted(header[at])
                                : "there is no column " + std::to_string(at + 1);
    };
    outcome.failure = where + "line " + std::to_string(reader.line()) +
                      ": the header differs from that of " + inputs.front()->name + ": " +
                      nameAt(input->header, column) + " here, and there " + nameAt(first, column) +
                      "; give files with the same columns in the same order";
    return false;
  }
  return true;
}

// Where the output and errors text goes, and in which order. Once a write failed, nothing more
// is written; FailureText says which file and how many rows reached the output before.
class BatchWriter {
 public:
  BatchWriter(OutputFile& output, OutputFile* errors, OutputFile* traces, bool inInputOrder)
      : output_(output), errors_(errors), traces_(traces), inInputOrder_(inInputOrder) {}

  void Reserve(uint64_t rows) {
    if (inInputOrder_) rowTexts_.resize(rows);
  }

  bool failed() const { return output_.failed() || (errors_ && errors_->failed()); }

  std::string FailureText() const {
    const OutputFile& file = output_.failed() ? output_ : *errors_;
    return "writing " + file.name() + " failed after " + std::to_string(rowsWritten_) +
           " rows of output: " + file.FailureReason() +
           (file.direct() ? "" : "; " + file.name() + " is left as it was");
  }

  void Take(ChunkResult& result) {
    if (failed()) return;
    if (errors_) errors_->Write(result.errors);
    if (traces_) traces_->Write(result.traces);
    if (!inInputOrder_) {
      if (output_.Write(result.output)) rowsWritten_ += result.rowsWritten;
      return;
    }
    std::size_t start = 0;
    for (const auto& [ordinal, end] : result.rowEnds) {
      rowTexts_[ordinal].assign(result.output, start, end - start);
      start = end;
    }
  }

  void Finish() {
    for (std::string& text : rowTexts_) {
      if (failed()) return;
      if (output_.Write(text) && !text.empty()) ++rowsWritten_;
      std::string().swap(text);
    }
  }

 private:
  OutputFile& output_;
  OutputFile* errors_;
  OutputFile* traces_;
  bool inInputOrder_;
  uint64_t rowsWritten_ = 0;
  std::vector<std::string> rowTexts_;  // by ordinal, for input held back until its end
};

// Feeds every row of every input to `sink` (a SpellAssembler or UnsortedSpells); false when
// the sink could hold no more. `bytesBefore`: bytes of the first input already read.
template <typename Sink>
bool FeedRows(Inputs& inputs, const BatchLayout& layout, Sink& sink, BatchListener& listener,
              BatchOutcome& outcome, uint64_t totalBytes, uint64_t bytesBefore = 0) {
  for (uint32_t index = 0; index < inputs.size(); ++index) {
    InputFile& input = *inputs[index];
    CsvReader& reader = *input.reader;
    const std::string file = ShownName(input);
    std::string problem;
    for (EpisodeRow row; NextRow(reader, layout, row, problem); row = EpisodeRow()) {
      row.file = index;
      row.ordinal = outcome.rowsRead++;
      if (!problem.empty()) {
        const uint64_t line = row.line;
        sink.Reject(std::move(row), problem);
        listener.Warning({file, line, reader.lastLine(), problem + "; the row is not grouped"});
      } else if (!sink.Add(std::move(row))) {
        return false;
      }
      if ((outcome.rowsRead & 1023) == 0) {
        listener.Progress(outcome.rowsRead, bytesBefore + reader.bytesRead(), totalBytes);
      }
    }
    bytesBefore += reader.bytesRead();
  }
  return true;
}

// SpellAssembler::Add, made to answer like UnsortedSpells::Add: false (stop reading) once a
// write failed.
struct SortedSink {
  SpellAssembler& assembler;
  const BatchWriter& writer;
  bool Add(EpisodeRow&& row) {
    assembler.Add(std::move(row));
    return !writer.failed();
  }
  void Reject(EpisodeRow&& row, std::string reason) {
    assembler.Reject(std::move(row), std::move(reason));
  }
};

// What the thread that hands out pieces of the input keeps: the spells of the pieces handed back.
struct PieceChecks {
  const PieceReading& reading;
  SpellGrouper& grouper;  // this thread's own
  SpellPlaces earlier;
  uint64_t bytes = 0;  // of the pieces handed back
};

// A piece's result, taken in input order: read again, knowing the spells before it, when one of
// its spells came before.
void CheckPiece(PieceChecks& checks, ChunkResult& result) {
  if (!checks.earlier.AddIfAllNew(result.spells)) {
    ChunkResult second;
    GroupPiece(result.text, result.firstLine, checks.reading, checks.grouper, &checks.earlier,
               second);
    second.text = std::move(result.text);
    second.firstLine = result.firstLine;
    result = std::move(second);
    checks.earlier.Add(result.spells);
  }
  checks.bytes += result.text.size();
}

// Lets the workers cut the rows of `input` into pieces and group them. True when a piece could
// not be cut: `input.reader` then reads on from there, row by row.
bool FeedPieces(InputFile& input, std::string unread, PieceFeed& feed, BatchPipeline& pipeline) {
  TextPiece rest;
  if (!feed.Cut(input.file, input.size, std::move(unread), input.reader->nextLine(), pipeline,
                rest)) {
    return false;
  }
  auto reader = std::make_unique<CsvReader>(input.file, feed.limits());
  reader->ReadsFromInsideFile();
  reader->SetSeparator(feed.settings().separator);
  reader->ExpectCells(feed.settings().cells);
  reader->SkipLineNumbers(rest.firstLine - 1);
  reader->Prepend(std::move(rest.text));
  input.reader = std::move(reader);
  return true;
}

bool HeaderChecked(const BatchOptions& options, const MethodSchema& schema, const Inputs& inputs,
                   BatchLayout& layout, BatchListener& listener, BatchOutcome& outcome) {
  std::vector<std::string> notes;
  layout = BuildLayout(inputs.front()->header, schema, notes, options.carried);
  const std::string file = ShownName(*inputs.front());
  const CsvRow& header = inputs.front()->header;
  const bool nul = std::any_of(header.begin(), header.end(), [](const std::string& cell) {
    return cell.find('\0') != std::string::npos;
  });
  if (nul || layout.items.empty()) {
    outcome.exitCode = 2;
    outcome.failure = file + ": line 1 (header): not a CSV extract: " +
                      (nul ? std::string("the header holds NUL bytes")
                           : "no column of the header is an input item of " + schema.name) +
                      "; nothing is grouped";
    return false;
  }
  for (const std::string& note : notes) listener.Warning({file, 1, 1, note});
  if (options.unsorted && !layout.spellIdColumn) {
    listener.Warning({file, 1, 1,
                      "--unsorted: the input has no SpellId column, so every row is a "
                      "spell of its own"});
  }
  if (options.strict && !notes.empty()) {
    outcome.exitCode = 2;
    outcome.failure = "--strict: the header drew " + std::to_string(notes.size()) + " warning" +
                      (notes.size() == 1 ? "" : "s") + "; nothing is grouped";
    return false;
  }
  return true;
}

// Hands every warning to the observer too.
class ObservedListener : public BatchListener {
 public:
  ObservedListener(BatchListener& listener, SpellObserver& observer)
      : listener_(listener), observer_(observer) {}
  void Warning(const BatchWarning& warning) override {
    observer_.Warning(warning);
    listener_.Warning(warning);
  }
  void Progress(uint64_t rows, uint64_t bytes, uint64_t totalBytes) override {
    listener_.Progress(rows, bytes, totalBytes);
  }

 private:
  BatchListener& listener_;
  SpellObserver& observer_;
};

BatchOutcome RunObserved(const GroupingSet& set, const BatchOptions& options,
                         BatchListener& listener);

}  // namespace

std::string TracesPath(const BatchOptions& options) {
  if (options.output.empty() || options.output == "-") return "traces.jsonl";
  // An output that is a device or a pipe (/dev/null, say) has no folder to write beside.
  std::error_code status;
  const std::filesystem::file_status kind = std::filesystem::status(options.output, status);
  if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
    return "traces.jsonl";
  }
  return options.output + ".traces.jsonl";
}

BatchOutcome RunBatch(const GroupingSet& set, const BatchOptions& options, BatchListener& listener) {
  if (options.observer == nullptr) return RunObserved(set, options, listener);
  ObservedListener observed(listener, *options.observer);
  return RunObserved(set, options, observed);
}

namespace {

BatchOutcome RunObserved(const GroupingSet& set, const BatchOptions& options,
                         BatchListener& listener) {
  BatchOutcome outcome;
  MethodSchema schema;
  if (!ReadMethodSchema(set.Schema(), options.method, schema, outcome.failure)) return outcome;
  if (!OutputsChecked(options, outcome)) return outcome;
  Inputs inputs;
  if (!OpenInputs(options, inputs, outcome)) return outcome;
  if (!ReadHeaders(options, inputs, listener, outcome)) return outcome;
  BatchLayout layout;
  if (!HeaderChecked(options, schema, inputs, layout, listener, outcome)) return outcome;

  OutputFile output;
  OutputFile errors;
  if (options.outputStream != nullptr) {
    output.Adopt(options.outputStream);
  } else if (options.discardOutput) {
    if (!output.Open("/dev/null", outcome.failure)) return outcome;
  } else if (!output.Open(options.output, outcome.failure)) {
    return outcome;
  }
  if (options.errorsStream != nullptr) {
    errors.Adopt(options.errorsStream);
  } else if (!options.errors.empty() && !errors.Open(options.errors, outcome.failure)) {
    return outcome;
  }
  OutputFile traces;
  if (!options.explain.empty()) {
    if (!set.CanExplain()) {
      outcome.failure = "--explain needs a grouper opened with veltra_open";
      return outcome;
    }
    if (!traces.Open(TracesPath(options), outcome.failure)) return outcome;
  }
  std::vector<std::string> fileNames;
  for (const auto& input : inputs) fileNames.push_back(ShownName(*input));
  const bool several = inputs.size() > 1 || options.fileColumn;
  {
    std::string text;
    CsvRowWriter row(text);
    layout.WriteOutputHeader(row, schema);
    output.Write(text);
    text.clear();
    WriteErrorHeader(row, several);
    if (errors.is_open()) errors.Write(text);
  }

  const int threads = ThreadCount(options.threads);
  const GrouperSettings grouperSettings{errors.is_open(), options.unsorted,
                                        several ? &fileNames : nullptr,
                                        options.explain.empty() ? nullptr : &options.explain};
  // Sorted rows of one input with SpellIds are read by the workers in pieces; other input by
  // this thread, row by row.
  const bool inPieces =
      !options.unsorted && inputs.size() == 1 && layout.spellIdColumn && options.pieceBytes > 0;
  // One grouper per worker, and with pieces one more for this thread, which groups a piece again
  // when one of its spells came back.
  const int grouperCount = threads + (inPieces ? 1 : 0);
  if (options.observer != nullptr &&
      !options.observer->Start(layout, schema, grouperCount, listener, outcome.failure)) {
    return outcome;
  }
  std::vector<std::unique_ptr<SpellGrouper>> groupers;
  for (int i = 0; i < grouperCount; ++i) {
    GrouperSettings settings = grouperSettings;
    settings.observer = options.observer;
    settings.worker = i;
    groupers.push_back(std::make_unique<SpellGrouper>(set, schema, layout, settings));
  }
  BatchWriter writer(output, errors.is_open() ? &errors : nullptr,
                     traces.is_open() ? &traces : nullptr, options.unsorted);
  std::vector<std::string> traced;
  uint64_t totalBytes = 0;
  for (const auto& input : inputs) totalBytes += input->size;
  const SpellSettings spellSettings{schema.name, schema.maxEpisodes, options.maxSpellRows,
                                    kChunkRows, options.spellsBefore};
  auto note = [&](const BatchNote& spellNote) {
    listener.Warning(
        {fileNames[spellNote.file], spellNote.line, spellNote.lastLine, spellNote.text});
  };
  InputFile& first = *inputs.front();
  const PieceReading reading{&layout, &spellSettings, options.limits, first.reader->separator(), 0};
  PieceChecks checks{reading, *groupers.back(), {}, first.reader->bytesRead()};
  const RowChunkSettings chunking{reading.separator,    layout.cellCount,
                                  layout.spellIdColumn, options.limits.maxRowBytes,
                                  options.pieceBytes,   options.pieceMaxBytes};
  PieceFeed feed{chunking, options.limits, threads, checks.bytes};
  BatchPipeline pipeline(
      threads,
      [&](int worker, BatchChunk& chunk, ChunkResult& result) {
        if (chunk.text.empty()) {
          for (const SpellRows& spell : chunk.spells) groupers[worker]->Group(spell, result);
          return;
        }
        GroupPiece(chunk.text, chunk.firstLine, reading, *groupers[worker], nullptr, result);
        result.text = std::move(chunk.text);
        result.firstLine = chunk.firstLine;
      },
      [&](ChunkResult& result) {
        if (!result.text.empty()) {
          CheckPiece(checks, result);
          for (const BatchNote& pieceNote : result.notes) note(pieceNote);
          outcome.rowsRead += result.rowsRead;
          listener.Progress(outcome.rowsRead, checks.bytes, totalBytes);
        }
        writer.Take(result);
        if (writer.failed()) feed.Stop();
        feed.KeepText(result.text);
        if (options.observer != nullptr) options.observer->Take(result);
        outcome.summary.Merge(result.summary);
        outcome.rowsWritten += result.rowsWritten;
        outcome.rowsRejected += result.rowsRejected;
        traced.insert(traced.end(), result.traced.begin(), result.traced.end());
      });
  auto submit = [&](BatchChunk&& chunk) { pipeline.Submit(std::move(chunk)); };
  bool fed = true;
  if (options.unsorted) {
    UnsortedSpells spells(layout, spellSettings, options.unsortedMemory, submit, note);
    fed = FeedRows(inputs, layout, spells, listener, outcome, totalBytes);
    if (fed) {
      writer.Reserve(outcome.rowsRead);
      spells.Finish();
    }
  } else {
    SpellAssembler assembler(layout, spellSettings, submit, note);
    SortedSink sink{assembler, writer};
    std::string unread;
    if (!inPieces || !first.reader->TakeUnread(unread)) {
      FeedRows(inputs, layout, sink, listener, outcome, totalBytes);
    } else if (FeedPieces(first, std::move(unread), feed, pipeline)) {
      pipeline.Finish();
      assembler.SetEarlierSpells(&checks.earlier);
      FeedRows(inputs, layout, sink, listener, outcome, totalBytes, checks.bytes);
    }
    assembler.Finish();
  }
  pipeline.Finish();
  if (writer.failed()) {
    outcome.failure = writer.FailureText();
    return outcome;
  }
  if (!fed) {
    outcome.failure = "--unsorted holds the whole input in memory, and it needs more than " +
                      std::to_string(options.unsortedMemory >> 20) +
                      " MiB here (--unsorted-memory); nothing is written: sort the input by "
                      "SpellId and group it without --unsorted";
    return outcome;
  }
  writer.Finish();
  if (writer.failed()) {
    outcome.failure = writer.FailureText();
    return outcome;
  }
  for (const auto& input : inputs) {
    if (Unchanged(input->stamp, StampOf(input->file))) continue;
    outcome.failure = input->name +
                      " changed while it was read (its size or modification time is not what it "
                      "was when the run began): nothing is written; group it again once it is "
                      "complete";
    return outcome;
  }
  std::vector<OutputFile*> files{&output};
  if (errors.is_open()) files.push_back(&errors);
  if (traces.is_open()) files.push_back(&traces);
  if (!CommitTogether(files, outcome.failure)) {
    outcome.failure += "; nothing is written";
    return outcome;
  }
  outcome.tracesWritten = traced.size();
  for (const std::string& id : options.explain) {
    if (std::find(traced.begin(), traced.end(), id) == traced.end()) {
      listener.Warning({"", 0, 0, "--explain " + id + ": no spell with that SpellId was grouped"});
    }
  }
  outcome.exitCode = outcome.rowsRejected > 0 ? 1 : 0;
  return outcome;
}

}  // namespace
}  // namespace veltra::tool

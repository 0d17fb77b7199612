#include <cstring>
#include <memory>

#include "plugin/grouper.h"
#include "plugin/reply_document.h"
#include "plugin/request_document.h"
#include "plugin/utf8_text.h"
#include "trace/trace_document.h"

namespace veltra {
namespace {

// The records a request is read into, kept on each thread from one request to the next so that
// their storage serves again. A request longer than kKeptRequestBytes, a traced one, or one that
// comes while the thread's records are in use is read into records of its own; after a request of
// more than kKeptEpisodes episodes only that many are kept. So a thread keeps a few megabytes at
// most, and typically some hundred kilobytes.
class RequestRecords {
 public:
  static constexpr std::size_t kKeptRequestBytes = std::size_t{1} << 20;
  static constexpr std::size_t kKeptEpisodes = 100;

  RequestRecords(std::size_t requestBytes, bool traced) {
    Kept* kept = ThreadRecords();
    if (kept != nullptr && requestBytes <= kKeptRequestBytes && !traced && !kept->inUse) {
      kept_ = kept;
      kept->inUse = true;
      kept->request.Clear();
      kept->text.clear();
      kept->spell.Clear(kKeptEpisodes);
    } else {
      own_ = std::make_unique<Kept>();
    }
  }
  ~RequestRecords() {
    if (kept_ != nullptr) kept_->inUse = false;
  }
  RequestRecords(const RequestRecords&) = delete;
  RequestRecords& operator=(const RequestRecords&) = delete;

  GroupingRequest& request() { return records().request; }
  SpellRecord& spell() { return records().spell; }
  // A copy of the request's text to be read in place.
  char* CopyText(const char* request, std::size_t requestBytes) {
    std::string& text = records().text;
    text.assign(request, requestBytes);
    return text.data();
  }

 private:
  struct Kept {
    GroupingRequest request;
    SpellRecord spell;
    std::string text;
    bool inUse = false;
  };
  Kept& records() { return kept_ != nullptr ? *kept_ : *own_; }
#if defined(_WIN32)
  // None on Windows, where each request gets records of its own: a thread_local object this
  // large, ended with its thread, corrupted the heap under the Windows build's runtime.
  static Kept* ThreadRecords() { return nullptr; }
#else
  static Kept* ThreadRecords() {
    static thread_local Kept kept;
    return &kept;
  }
#endif

  Kept* kept_ = nullptr;
  std::unique_ptr<Kept> own_;
};

[[gnu::cold, gnu::noinline]] void NoteRefused(TraceRecorder& trace, std::string_view why) {
  trace.RequestEvent("Request", std::string(why)).Outcome("refused: the reply is {}");
}

// The request event, and the records pointed at the recorder.
[[gnu::cold, gnu::noinline]] void NoteRequest(TraceRecorder& trace, SpellRecord& spell,
                                              const GroupingRequest& request,
                                              const IModeProcessor* mode) {
  TraceEvent& event = trace.RequestEvent("Request", "grouping method " + Quoted(request.group));
  event.Value("Group", request.group)
      .Value("Spell", spell.ItemText("Id"))
      .Number("Episodes", static_cast<int64_t>(spell.episodes.size()));
  event.Outcome(mode != nullptr ? "grouped by " + std::string(mode->Description())
                                : std::string("unknown grouping method"));
  trace.Attach(spell);
}

// The outcome the reply reports: the spell's success and HRG, and each episode's HRG.
[[gnu::cold, gnu::noinline]] void NoteResult(TraceRecorder& trace, const SpellRecord& spell) {
  TraceEvent& event = trace.RequestEvent("Result", "what the reply reports");
  const DataRecord& reporting = *spell.reportingRecord;
  event.Value("Success", spell.success ? "true" : "false");
  if (const std::string* hrg = reporting.FindItem("HRG")) event.Value("HRG", *hrg);
  std::vector<std::string> episodes;
  for (const DataRecord& episode : spell.episodes) episodes.emplace_back(episode.ItemText("HRG"));
  event.List("EpisodeHRGs", std::move(episodes));
  std::vector<std::string> errors;
  for (const ErrorEntry& error : spell.errors) errors.push_back(ErrorText(error));
  if (!errors.empty()) event.List("SpellErrors", std::move(errors));
}

}  // namespace

void Grouper::WriteMalformedReply(ReplyBuffer& out) {
  ScratchJsonWriter scratch(out);
  ReplyWriter& writer = scratch.writer();
  writer.StartObject();
  writer.EndObject();
  out.Finish();
}

// Requests are JSON texts in UTF-8: one that holds bytes that are not UTF-8 is malformed, as one
// whose escapes name a lone high surrogate is; a reply that would carry text that is not UTF-8
// (an escaped lone low surrogate, which the reader lets through) is the malformed-request reply
// too, so that no reply ever holds text a JSON reader rejects. (The text is checked before it is
// parsed, by RapidJSON's rule: its reader's own check reads past the end of a text that ends
// inside a sequence.)
void Grouper::Process(const char* request, ReplyBuffer& out) const { Group(request, out, nullptr); }

std::string Grouper::Explain(const char* request, ReplyBuffer& out, std::size_t eventLimit) const {
  TraceRecorder trace(referenceData_, eventLimit);
  Group(request, out, &trace);
  return TraceDocument(trace);
}

void Grouper::Group(const char* request, ReplyBuffer& out, TraceRecorder* trace) const {
  if (request == nullptr) {
    if (trace != nullptr) NoteRefused(*trace, "there is no request");
    return WriteMalformedReply(out);
  }
  const std::size_t requestBytes = std::strlen(request);
  if (!IsUtf8Text(request, requestBytes)) {
    if (trace != nullptr) NoteRefused(*trace, "the request is not UTF-8 text");
    return WriteMalformedReply(out);
  }

  RequestRecords records(requestBytes, trace != nullptr);
  GroupingRequest& groupingRequest = records.request();
  SpellRecord& spell = records.spell();
  const RequestReading reading =
      ReadGroupingRequest(records.CopyText(request, requestBytes), groupingRequest, spell);
  if (reading != RequestReading::kRead) {
    if (trace != nullptr) {
      NoteRefused(*trace, reading == RequestReading::kNotJson
                              ? "the request is not JSON text"
                              : "the request is not a grouping request");
    }
    return WriteMalformedReply(out);
  }

  const IModeProcessor* mode = nullptr;
  if (auto found = modes_.find(groupingRequest.group); found != modes_.end()) {
    mode = found->second;
  }
  if (trace != nullptr) NoteRequest(*trace, spell, groupingRequest, mode);
  bool grouped = false;
  if (mode != nullptr) {
    grouped = mode->Group(spell);
    if (!grouped)
      spell.AddError(ErrorEntry::Message("PLUGIN", "Internal grouping processor error"));
  } else {
    spell.AddError(ErrorEntry::Message(
        "PLUGIN", "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL"));
  }

  if (trace != nullptr) NoteResult(*trace, spell);
  ScratchJsonWriter scratch(out);
  WriteReply(scratch.writer(), spell, groupingRequest, mode, grouped);
  out.Finish();
  if (scratch.writer().wroteInvalidText()) {
    out.Restart();
    WriteMalformedReply(out);
  }
}

}  // namespace veltra

#include <rapidjson/document.h>

#include <cstring>

#include "plugin/grouper.h"
#include "plugin/reply_document.h"
#include "plugin/request_document.h"
#include "plugin/utf8_text.h"
#include "trace/trace_document.h"

namespace veltra {
namespace {

// The parsed request: its values and the parser's stack take their first kilobytes from buffers on
// the caller's stack, so a request of ordinary size is parsed without touching the heap.
class RequestDocument {
 public:
  using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>,
                                              rapidjson::MemoryPoolAllocator<>>;
  // cppcheck-suppress uninitMemberVar ; the buffers are the pools' storage, written before read
  RequestDocument()
      : valuePool_(valueBuffer_, sizeof(valueBuffer_)),
        stackPool_(stackBuffer_, sizeof(stackBuffer_)),
        document_(&valuePool_, sizeof(stackBuffer_) / 2, &stackPool_) {}
  Document& document() { return document_; }

 private:
  alignas(8) char valueBuffer_[16 * 1024];
  alignas(8) char stackBuffer_[4 * 1024];
  rapidjson::MemoryPoolAllocator<> valuePool_;
  rapidjson::MemoryPoolAllocator<> stackPool_;
  Document document_;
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
  if (!IsUtf8Text(request, std::strlen(request))) {
    if (trace != nullptr) NoteRefused(*trace, "the request is not UTF-8 text");
    return WriteMalformedReply(out);
  }

  RequestDocument parsed;
  RequestDocument::Document& document = parsed.document();
  document.Parse<rapidjson::kParseIterativeFlag>(request);
  GroupingRequest groupingRequest;
  SpellRecord spell;
  if (document.HasParseError() || !ReadGroupingRequest(document, groupingRequest, spell)) {
    if (trace != nullptr) {
      NoteRefused(*trace, document.HasParseError() ? "the request is not JSON text"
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

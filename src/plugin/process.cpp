#include <cstring>

#include "plugin/grouper.h"
#include "plugin/reply_document.h"
#include "plugin/request_document.h"
#include "plugin/request_records.h"
#include "plugin/utf8_text.h"
#include "trace/trace_document.h"

namespace veltra {
namespace {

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

  // A traced request is read into records of its own, which point at its recorder.
  HeldRecords records(trace != nullptr ? nullptr : &requestRecords_, requestBytes);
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

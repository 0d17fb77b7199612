#include <rapidjson/document.h>

#include <cstring>

#include "plugin/grouper.h"
#include "plugin/reply_document.h"
#include "plugin/request_document.h"
#include "plugin/utf8_text.h"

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
void Grouper::Process(const char* request, ReplyBuffer& out) const {
  if (request == nullptr || !IsUtf8Text(request, std::strlen(request))) {
    return WriteMalformedReply(out);
  }

  RequestDocument parsed;
  RequestDocument::Document& document = parsed.document();
  document.Parse<rapidjson::kParseIterativeFlag>(request);
  GroupingRequest groupingRequest;
  SpellRecord spell;
  if (document.HasParseError() || !ReadGroupingRequest(document, groupingRequest, spell)) {
    return WriteMalformedReply(out);
  }

  const IModeProcessor* mode = nullptr;
  if (auto found = modes_.find(groupingRequest.group); found != modes_.end()) {
    mode = found->second;
  }
  bool grouped = false;
  if (mode != nullptr) {
    grouped = mode->Group(spell);
    if (!grouped)
      spell.AddError(ErrorEntry::Message("PLUGIN", "Internal grouping processor error"));
  } else {
    spell.AddError(ErrorEntry::Message(
        "PLUGIN", "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL"));
  }

  ScratchJsonWriter scratch(out);
  WriteReply(scratch.writer(), spell, groupingRequest, mode, grouped);
  out.Finish();
  if (scratch.writer().wroteInvalidText()) {
    out.Restart();
    WriteMalformedReply(out);
  }
}

}  // namespace veltra

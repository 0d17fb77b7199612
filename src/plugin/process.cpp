#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "plugin/processor.h"
#include "plugin/reply_document.h"
#include "plugin/request_document.h"

namespace veltra {
namespace {

constexpr uint64_t kMinimumReplyCapacity = 256;

int32_t WriteEmptyReply(ReplyBuffer& buffer) {
  ReplyWriter writer(buffer);
  writer.StartObject();
  writer.EndObject();
  buffer.Finish();
  return static_cast<int32_t>(buffer.length());
}

}  // namespace

int32_t Processor::Process(uint32_t /*reserved*/, const char* request, char* reply,
                           uint64_t replyCapacity) {
  if (reply == nullptr || replyCapacity < kMinimumReplyCapacity) return 0;
  ReplyBuffer buffer(reply, replyCapacity);
  if (request == nullptr) return WriteEmptyReply(buffer);

  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(request);
  GroupingRequest groupingRequest;
  SpellRecord spell;
  if (document.HasParseError() || !ReadGroupingRequest(document, groupingRequest, spell)) {
    return WriteEmptyReply(buffer);
  }

  const IModeProcessor* mode = nullptr;
  if (auto found = modes_.find(groupingRequest.group); found != modes_.end()) {
    mode = found->second;
  }
  bool grouped = false;
  if (mode != nullptr) {
    grouped = mode->Group(spell);
    if (!grouped) spell.AddError(ErrorEntry::Message("PLUGIN", "Internal grouping processor error"));
  } else {
    spell.AddError(ErrorEntry::Message(
        "PLUGIN", "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL"));
  }

  ReplyWriter writer(buffer);
  WriteReply(writer, spell, groupingRequest, mode, grouped);
  buffer.Finish();
  return static_cast<int32_t>(buffer.length());
}

}  // namespace veltra

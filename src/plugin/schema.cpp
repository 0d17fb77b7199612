#include "plugin/processor.h"
#include "plugin/reply_buffer.h"

#include <rapidjson/writer.h>

namespace veltra {

// Replaced by the schema document writer.
int32_t Processor::GetSchema(char* buffer, uint64_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  ReplyBuffer out(buffer, capacity);
  rapidjson::Writer<ReplyBuffer> writer(out);
  writer.StartObject();
  writer.EndObject();
  out.Finish();
  return static_cast<int32_t>(out.length());
}

}  // namespace veltra

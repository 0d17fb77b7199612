#include "plugin/processor.h"
#include "plugin/reply_buffer.h"
#include "plugin/schema_document.h"

namespace veltra {

// Before a Prepare has registered the methods the document lists none ("Modes" is empty). A null
// buffer or a capacity of 0 writes nothing and returns 0.
int32_t Processor::GetSchema(char* buffer, uint64_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  ReplyBuffer out(buffer, capacity);
  ScratchJsonWriter scratch(out);
  WriteSchema(scratch.writer(), modes_);
  out.Finish();
  return static_cast<int32_t>(out.length());
}

}  // namespace veltra

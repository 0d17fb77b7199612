// The exported functions of the handle interface (veltra/veltra.h).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "plugin/handle_table.h"
#include "plugin/open_checks.h"
#include "refdata/reference_data_key.h"
#include "refdata/secret_memory.h"
#include "veltra/veltra.h"

#ifndef VELTRA_VERSION
#error "VELTRA_VERSION is set by the build"
#endif

namespace veltra {
namespace {

void Report(veltra_error* err, veltra_status status, const std::string& message) {
  if (err == nullptr) return;
  err->code = status;
  const std::size_t length = std::min(message.size(), sizeof(err->message) - 1);
  std::memcpy(err->message, message.data(), length);
  err->message[length] = '\0';
}

// The size of the first version of veltra_open_options; later versions only add members.
constexpr std::size_t kFirstOptionsSize = offsetof(veltra_open_options, key_len) + sizeof(size_t);

// Reads the caller's options into `options`: the members a smaller (older) structure lacks keep
// their defaults, and a larger (newer) one is accepted when every member this library does not
// know is zero. False, with `why`, otherwise.
bool ReadOptions(const veltra_open_options* given, veltra_open_options& options, std::string& why) {
  options = VELTRA_OPEN_OPTIONS_INIT;
  if (given == nullptr) return true;
  if (given->size < kFirstOptionsSize) {
    why = "the options are smaller than veltra_open_options: set their size";
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(given);
  for (std::size_t i = sizeof(veltra_open_options); i < given->size; ++i) {
    if (bytes[i] != 0) {
      why = "the options set members that this library (" VELTRA_VERSION ") does not know";
      return false;
    }
  }
  std::memcpy(&options, given, std::min(given->size, sizeof(veltra_open_options)));
  options.size = sizeof(veltra_open_options);
  return true;
}

std::string MethodFailures(const OpenReport& report) {
  std::string text;
  for (const OpenReport::MethodProblem& method : report.methods) {
    text += text.empty() ? "" : "; ";
    text += "method " + method.method + " could not be initialised";
    if (!method.problem.empty()) text += ": " + method.problem;
  }
  return text;
}

// Why a set that Grouper::Open did not give whole failed: a file that is not text first (its
// garbage is what made the load or the methods fail), then the loader's or the methods' reason.
OpenProblem Explain(const std::string& folder, std::string_view key, const OpenReport& report) {
  if (OpenProblem problem = CheckDeciphersToText(folder, key)) return problem;
  if (!report.loaded) {
    const veltra_status status =
        report.fileUnreadable ? VELTRA_ERROR_FILE : VELTRA_ERROR_REFERENCE_DATA;
    return {status, report.loadFailureDetail};
  }
  return {VELTRA_ERROR_METHOD, MethodFailures(report) + report.WarningsNote()};
}

// What the options refuse in a set that opened: files that differ from SHA256SUMS, files that
// were not read to their end.
OpenProblem CheckWhole(const std::string& folder, const veltra_open_options& options,
                       const OpenReport& report) {
  if (options.require_checksums != 0) {
    if (OpenProblem problem = CheckChecksums(folder, report.digests)) return problem;
  }
  if (options.refuse_warnings != 0 && !report.warnings.empty()) {
    std::string text = "in " + folder + ": ";
    for (std::size_t i = 0; i < report.warnings.size(); ++i)
      text += (i ? "; " : "") + report.warnings[i];
    return {VELTRA_ERROR_INCOMPLETE, text};
  }
  return {};
}

veltra_grouper* Open(const char* folderText, const veltra_open_options& options,
                     veltra_error* err) {
  if (folderText == nullptr || *folderText == '\0') {
    Report(err, VELTRA_ERROR_ARGUMENT, "no reference folder was given");
    return nullptr;
  }
  SecretBytes key;
  if (options.key != nullptr) {
    key.Assign(std::string_view(options.key, options.key_len));
  } else if (std::string why; !ReferenceDataKeyFromEnvironment(key, why)) {
    Report(err, VELTRA_ERROR_KEY, why);
    return nullptr;
  }
  if (key.empty()) {
    Report(err, VELTRA_ERROR_KEY, "the reference data key is empty");
    return nullptr;
  }
  const std::string folder = FolderWithSeparator(folderText);
  OpenProblem problem = CheckFolder(folder);
  if (!problem) problem = CheckFiles(folder);
  OpenReport report;
  std::shared_ptr<const Grouper> grouper;
  if (!problem) {
    GrouperOptions grouperOptions;
    grouperOptions.computeDigests = options.require_checksums != 0;
    if (options.max_request_bytes != 0) grouperOptions.maxRequestBytes = options.max_request_bytes;
    grouper = Grouper::Open(folder, key.view(), report, grouperOptions);
    problem =
        report.ready() ? CheckWhole(folder, options, report) : Explain(folder, key.view(), report);
  }
  if (problem) {
    Report(err, problem.status, problem.message);
    return nullptr;
  }
  veltra_grouper* handle = HandleTable::Instance().Add(std::move(grouper));
  Report(err, VELTRA_OK, "");
  return handle;
}

// Runs `group` on a NUL-terminated copy of the request (on the stack when it is of ordinary
// size), so that it is parsed exactly as CS_Process parses its text: a NUL byte inside ends it the
// same way.
template <typename Group>
void WithRequestText(const char* request, std::size_t len, Group group) {
  if (request == nullptr) return group(nullptr);
  constexpr std::size_t kOnStack = 8 * 1024;
  char onStack[kOnStack];
  std::unique_ptr<char[]> large(len < kOnStack ? nullptr : new char[len + 1]);
  char* text = large ? large.get() : onStack;
  std::memcpy(text, request, len);
  text[len] = '\0';
  group(text);
}

// The result rule of the writing functions: the size needed, or minus a status.
template <typename Write>
int64_t WriteDocument(const veltra_grouper* g, char* buffer, std::size_t capacity, Write write) {
  const Grouper* grouper = HandleTable::Instance().Find(g);
  if (grouper == nullptr) return -VELTRA_ERROR_HANDLE;
  ReplyBuffer out(buffer, capacity);
  try {
    write(*grouper, out);
  } catch (const std::bad_alloc&) {
    return -VELTRA_ERROR_MEMORY;
  }
  return static_cast<int64_t>(out.SizeNeeded());
}

// Why a request to `g` is not grouped at all, as minus a status: a null request with a length, or
// one longer than the grouper takes; 0 when it is grouped. An unknown `g` is left to the caller.
int64_t RequestRefused(const veltra_grouper* g, const char* request, size_t len) {
  const Grouper* grouper = HandleTable::Instance().Find(g);
  if (request == nullptr && len != 0) {
    return grouper == nullptr ? -VELTRA_ERROR_HANDLE : -VELTRA_ERROR_ARGUMENT;
  }
  if (grouper != nullptr && len > grouper->maxRequestBytes()) return -VELTRA_ERROR_TOO_LARGE;
  return 0;
}

}  // namespace
}  // namespace veltra

extern "C" {

veltra_grouper* veltra_open(const char* folder, const char* key, size_t key_len,
                            veltra_error* err) {
  veltra_open_options options = VELTRA_OPEN_OPTIONS_INIT;
  options.key = key;
  options.key_len = key_len;
  return veltra_open_ex(folder, &options, err);
}

veltra_grouper* veltra_open_ex(const char* folder, const veltra_open_options* options,
                               veltra_error* err) {
  veltra_open_options known;
  std::string why;
  if (!veltra::ReadOptions(options, known, why)) {
    veltra::Report(err, VELTRA_ERROR_ARGUMENT, why);
    return nullptr;
  }
  try {
    return veltra::Open(folder, known, err);
  } catch (const std::bad_alloc&) {
    veltra::Report(err, VELTRA_ERROR_MEMORY, "not enough memory to open the reference set");
    return nullptr;
  }
}

int64_t veltra_process(const veltra_grouper* g, const char* request, size_t len, char* reply,
                       size_t capacity) {
  if (const int64_t refused = veltra::RequestRefused(g, request, len); refused != 0) {
    return refused;
  }
  return veltra::WriteDocument(
      g, reply, capacity, [request, len](const veltra::Grouper& grouper, veltra::ReplyBuffer& out) {
        veltra::WithRequestText(request, len,
                                [&grouper, &out](const char* text) { grouper.Process(text, out); });
      });
}

int64_t veltra_explain(const veltra_grouper* g, const char* request, size_t len, char* reply,
                       size_t reply_capacity, char* trace, size_t trace_capacity, size_t max_events,
                       int64_t* trace_size) {
  int64_t traceNeeded = 0;
  int64_t result = 0;
  if (const int64_t refused = veltra::RequestRefused(g, request, len); refused != 0) {
    result = refused;
  } else {
    result = veltra::WriteDocument(
        g, reply, reply_capacity, [&](const veltra::Grouper& grouper, veltra::ReplyBuffer& out) {
          veltra::WithRequestText(request, len, [&](const char* text) {
            const std::string document = grouper.Explain(text, out, max_events);
            veltra::ReplyBuffer traceOut(trace, trace_capacity);
            for (const char c : document) traceOut.Put(c);
            traceOut.Finish();
            traceNeeded = static_cast<int64_t>(traceOut.SizeNeeded());
          });
        });
  }
  if (trace_size != nullptr) *trace_size = result < 0 ? result : traceNeeded;
  return result;
}

int64_t veltra_schema(const veltra_grouper* g, char* buffer, size_t capacity) {
  return veltra::WriteDocument(
      g, buffer, capacity,
      [](const veltra::Grouper& grouper, veltra::ReplyBuffer& out) { grouper.Schema(out); });
}

int64_t veltra_table_counts(const veltra_grouper* g, char* buffer, size_t capacity) {
  return veltra::WriteDocument(
      g, buffer, capacity,
      [](const veltra::Grouper& grouper, veltra::ReplyBuffer& out) { grouper.TableCounts(out); });
}

int64_t veltra_warnings(const veltra_grouper* g, char* buffer, size_t capacity) {
  return veltra::WriteDocument(
      g, buffer, capacity,
      [](const veltra::Grouper& grouper, veltra::ReplyBuffer& out) { grouper.Warnings(out); });
}

veltra_status veltra_close(veltra_grouper* g) {
  if (g == nullptr) return VELTRA_OK;
  return veltra::HandleTable::Instance().Close(g) ? VELTRA_OK : VELTRA_ERROR_HANDLE;
}

size_t veltra_open_groupers(void) { return veltra::HandleTable::Instance().OpenCount(); }

const char* veltra_version(void) { return VELTRA_VERSION; }

const char* veltra_status_text(int32_t status) {
  switch (status) {
    case VELTRA_OK:
      return "success";
    case VELTRA_ERROR_ARGUMENT:
      return "a required argument is missing or wrong";
    case VELTRA_ERROR_HANDLE:
      return "not an open grouper";
    case VELTRA_ERROR_FOLDER:
      return "the reference folder cannot be used";
    case VELTRA_ERROR_FILE:
      return "a reference file is missing or cannot be read";
    case VELTRA_ERROR_KEY:
      return "the reference data key is empty or wrong";
    case VELTRA_ERROR_NOT_REFERENCE:
      return "a file is not a reference file";
    case VELTRA_ERROR_REFERENCE_DATA:
      return "the reference tables do not fit together";
    case VELTRA_ERROR_METHOD:
      return "a grouping method could not be initialised";
    case VELTRA_ERROR_MEMORY:
      return "not enough memory";
    case VELTRA_ERROR_CHECKSUM:
      return "a reference file differs from SHA256SUMS, or SHA256SUMS is missing";
    case VELTRA_ERROR_INCOMPLETE:
      return "a reference file was not read to its end";
    case VELTRA_ERROR_TOO_LARGE:
      return "the request is longer than the limit";
    default:
      return "unknown status";
  }
}

}  // extern "C"

// One prepared reference set: the seven tables of one folder, read with one key, and the seven
// grouping methods initialised against them. Open builds it whole, recording what failed; after
// that nothing in it changes but the records it keeps for requests to be read into (a pool safe
// for any number of threads, plugin/request_records.h), so any number of threads may group with
// one Grouper at once, and any number of Groupers (this year's and last year's tables, say) live
// side by side. Replacing a set means opening a new Grouper and dropping the old one once no call
// uses it any more; the records it kept go with it.
//
// A Grouper whose tables loaded but some of whose methods failed to initialise is still usable:
// the methods that initialised group as usual, the others answer as their method describes (most
// with "Internal grouping processor error"). Which methods failed is in its OpenReport.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modes/method_registry.h"
#include "modes/mode_processor.h"
#include "plugin/mode_registry.h"
#include "plugin/reply_buffer.h"
#include "plugin/request_records.h"
#include "refdata/reference_data.h"

namespace veltra {

class TraceRecorder;

// The largest request a Grouper groups unless told otherwise: 256 MiB.
inline constexpr uint64_t kDefaultMaxRequestBytes = uint64_t{256} << 20;

// How to open a reference set.
struct GrouperOptions {
  bool computeDigests = false;  // the SHA-256 of each file as read, into OpenReport::digests
  uint64_t maxRequestBytes = kDefaultMaxRequestBytes;  // what maxRequestBytes() answers
};

// What opening a reference set found.
struct OpenReport {
  struct MethodProblem {
    std::string method;   // "ACC", "APC", ...
    std::string problem;  // what its Initialise could not find; may be empty
  };

  bool loaded = false;
  // When the tables did not load: the reason in the words CS_LastError has always used ("cannot
  // open <path>", "the reference data key is empty", a load error's own text).
  std::string loadFailure;
  // The same reason with the file, line and name when the loader knew them; else loadFailure.
  std::string loadFailureDetail;
  // Methods whose Initialise returned false, in initialisation order ("ACC" first).
  std::vector<MethodProblem> methods;
  // Where files were not read to their end (see LoadNotes); the set loads all the same.
  std::vector<std::string> warnings;
  // With GrouperOptions::computeDigests, the SHA-256 of each file as read (kReferenceFiles order).
  std::array<std::string, kReferenceFiles.size()> digests;
  // The tables did not load because a file could not be opened.
  bool fileUnreadable = false;

  bool ready() const { return loaded && methods.empty(); }
  // For a message about failed methods: "; files not read to their end: ..." with the
  // warnings, which often explain the failure; empty without warnings.
  std::string WarningsNote() const {
    std::string note;
    for (const std::string& warning : warnings) note += (note.empty() ? "" : "; ") + warning;
    return note.empty() ? note : "; files not read to their end: " + note;
  }
};

class Grouper {
 public:
  // A set with no tables and no method registered: every request meets the unknown-method reply
  // and the schema lists no method.
  Grouper() = default;
  Grouper(const Grouper&) = delete;
  Grouper& operator=(const Grouper&) = delete;

  // Loads the seven files from `folder` followed directly by each file name (the folder text
  // ends with its own separator) with `key`, then registers and initialises the seven methods.
  // Null when the tables did not load; `report` says why, or which methods failed. The key is
  // used only to decipher and is not kept.
  static std::shared_ptr<const Grouper> Open(const std::string& folder, std::string_view key,
                                             OpenReport& report,
                                             const GrouperOptions& options = {});

  // Writes the malformed-request reply, "{}", into `out`, finished.
  static void WriteMalformedReply(ReplyBuffer& out);

  // Groups one request document, a NUL-terminated text (null is the empty text), and writes the
  // reply into `out`, finished.
  void Process(const char* request, ReplyBuffer& out) const;
  // As Process, and also returns the trace document of that grouping (trace/trace_document.h):
  // at most `eventLimit` events (0: TraceRecorder::kDefaultLimit), then a "Truncated" marker. The
  // reply is byte for byte the one Process writes.
  std::string Explain(const char* request, ReplyBuffer& out, std::size_t eventLimit) const;
  // Writes the schema document into `out`, finished.
  void Schema(ReplyBuffer& out) const;
  // Writes the entry counts of the seven tables into `out`, finished.
  void TableCounts(ReplyBuffer& out) const;

  // Writes the warnings of the load as one JSON document, {"Warnings":["...",...]}, finished.
  void Warnings(ReplyBuffer& out) const;

  const ModeRegistry& modes() const { return modes_; }
  const ReferenceData& referenceData() const { return referenceData_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  // Every method initialised (a Grouper of no tables is not ready).
  bool ready() const { return ready_; }
  // Requests longer than this are not grouped (the callers refuse them).
  uint64_t maxRequestBytes() const { return maxRequestBytes_; }
  // How many requests' records it keeps now (exact only while no request runs).
  std::size_t KeptRequestRecords() const { return requestRecords_.KeptCount(); }

 private:
  // Process, writing the events of the grouping into `trace` when it is not null.
  void Group(const char* request, ReplyBuffer& out, TraceRecorder* trace) const;
  void RegisterModes();
  void InitialiseModes(OpenReport& report);

  // Destroyed in the reverse of this order: the kept request records, the methods, then the
  // registry, then the tables.
  ReferenceData referenceData_;
  ModeRegistry modes_;
  MethodSet methods_ = CreateMethods();
  std::vector<std::string> warnings_;
  bool ready_ = false;
  uint64_t maxRequestBytes_ = kDefaultMaxRequestBytes;
  // The records requests are read into, kept from one request to the next.
  mutable RequestRecordPool requestRecords_;
};

}  // namespace veltra

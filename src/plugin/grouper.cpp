#include "plugin/grouper.h"

#include "plugin/json_writer.h"
#include "plugin/schema_document.h"
#include "plugin/table_counts.h"

namespace veltra {

std::shared_ptr<const Grouper> Grouper::Open(const std::string& folder, std::string_view key,
                                             OpenReport& report, const GrouperOptions& options) {
  report = OpenReport();
  auto grouper = std::make_shared<Grouper>();
  grouper->maxRequestBytes_ = options.maxRequestBytes;
  LoadNotes notes;
  notes.computeDigests = options.computeDigests;
  try {
    std::string failure;
    const bool loaded = grouper->referenceData_.Load(folder, key, &failure, &notes);
    report.fileUnreadable = notes.fileUnreadable;
    if (!loaded) {
      report.loadFailure = failure.empty() ? "the reference data could not be loaded" : failure;
      report.loadFailureDetail = report.loadFailure;
      return nullptr;
    }
  } catch (const ReferenceDataError& error) {
    report.loadFailure = error.what();
    report.loadFailureDetail =
        error.where().empty() ? report.loadFailure : error.where() + " (" + error.what() + ")";
    return nullptr;
  }
  report.loaded = true;
  report.warnings = notes.warnings;
  report.digests = notes.digests;
  grouper->warnings_ = std::move(notes.warnings);
  grouper->RegisterModes();
  grouper->InitialiseModes(report);
  grouper->ready_ = report.ready();
  return grouper;
}

void Grouper::RegisterModes() {
  for (const std::unique_ptr<IModeProcessor>& mode : methods_)
    modes_.emplace(mode->Name(), mode.get());
}

// Every method is initialised, also after an earlier one failed.
void Grouper::InitialiseModes(OpenReport& report) {
  for (auto& [name, mode] : modes_) {
    if (mode->Initialise(referenceData_)) continue;
    report.methods.push_back({name, mode->InitialiseProblem()});
  }
}

void Grouper::Schema(ReplyBuffer& out) const {
  ScratchJsonWriter scratch(out);
  WriteSchema(scratch.writer(), modes_);
  out.Finish();
}

void Grouper::Warnings(ReplyBuffer& out) const {
  ScratchJsonWriter scratch(out);
  JsonWriter& writer = scratch.writer();
  writer.StartObject();
  WriteKey(writer, "Warnings");
  writer.StartArray();
  for (const std::string& warning : warnings_) WriteText(writer, warning);
  writer.EndArray();
  writer.EndObject();
  out.Finish();
}

void Grouper::TableCounts(ReplyBuffer& out) const {
  ScratchJsonWriter scratch(out);
  WriteTableCounts(scratch.writer(), referenceData_);
  out.Finish();
}

}  // namespace veltra

#include "plugin/grouper.h"

#include "plugin/json_writer.h"
#include "plugin/schema_document.h"
#include "plugin/table_counts.h"

namespace veltra {

std::shared_ptr<const Grouper> Grouper::Open(const std::string& folder, std::string_view key,
                                             OpenReport& report) {
  report = OpenReport();
  auto grouper = std::make_shared<Grouper>();
  try {
    std::string failure;
    if (!grouper->referenceData_.Load(folder, key, &failure)) {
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
  grouper->RegisterModes();
  grouper->InitialiseModes(report);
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

void Grouper::TableCounts(ReplyBuffer& out) const {
  ScratchJsonWriter scratch(out);
  WriteTableCounts(scratch.writer(), referenceData_);
  out.Finish();
}

}  // namespace veltra

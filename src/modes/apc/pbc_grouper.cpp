#include "modes/apc/pbc_grouper.h"

#include <string>

#include "rules/trigger_search.h"
#include "trace/trace_step.h"

namespace veltra {
namespace {

constexpr std::string_view kUngroupedPBC = "PBC02U1";

}  // namespace

bool PBCGrouper::Build(const QualifierLists& qualifiers, ReferenceResolver& resolver) {
  qualifiers_ = &qualifiers;
  pbcTriggers_ = resolver.Codes("PBC1", "ICD");
  return pbcTriggers_ != nullptr;
}

bool PBCGrouper::ApplyEpisode(DataRecord& record) const {
  TraceStep step(record, "PBCGrouper", "the programme budgeting category of the primary diagnosis");
  const Values& diagnoses = record.Array("Diagnosis");
  if (diagnoses.empty()) {
    record.InsertItem("PBC", kUngroupedPBC);
    return false;
  }
  return AssignFrom(record, diagnoses.front());
}

bool PBCGrouper::ApplySpell(DataRecord& record) const {
  TraceStep step(record, "PBCGrouper", "the programme budgeting category of \"PDiag\"");
  const std::string& diagnosis = record.Item("PDiag");
  if (diagnosis.empty()) {
    record.InsertItem("PBC", kUngroupedPBC);
    return false;
  }
  return AssignFrom(record, diagnosis);
}

bool PBCGrouper::AssignFrom(DataRecord& record, std::string_view diagnosis) const {
  if (qualifiers_ == nullptr || pbcTriggers_ == nullptr) {
    record.InsertItem("PBC", kUngroupedPBC);
    return false;
  }
  const TriggerMatch match =
      FindCodeTrigger(*qualifiers_, record, pbcTriggers_, diagnosis, Dgvp::kCounted);
  if (match) {
    record.InsertItem("PBC", "PBC" + std::string(match.entry->hrg));
  } else {
    record.InsertItem("PBC", kUngroupedPBC);
  }
  if (record.trace != nullptr) [[unlikely]] {
    TraceDerived(record, "PBC", record.ItemText("PBC"), "\"PBC\" and the trigger's HRG");
  }
  return true;
}

}  // namespace veltra

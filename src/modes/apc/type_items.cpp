#include "modes/apc/type_items.h"

#include <optional>
#include <string>

#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

void DeriveAgeType(DataRecord& record) {
  const std::string* age = record.FindItem("PSSAge");
  if (age == nullptr || age->empty()) return;
  const std::optional<int32_t> years = ParseLeadingInt(*age);
  if (!years) {
    record.SetItem("AgeType", "");
  } else {
    record.SetItem("AgeType", *years < 19 ? "Child" : "Adult");
  }
}

// The admission type of an elective admission by patient classification; null leaves it as is.
const char* ElectiveAdmissionType(const std::string& classification) {
  if (classification == "1") return "ELE";
  if (classification == "2") return "DAY";
  if (classification == "3" || classification == "4") return "REG";
  return nullptr;
}

void DeriveAdmissionTypes(DataRecord& record) {
  const std::string* classification = record.FindItem("PSSCLASSPAT");
  const std::string* method = record.FindItem("ADMIMETH");
  if (classification == nullptr || classification->empty()) return;
  if (method == nullptr || method->empty()) return;
  const char methodGroup = method->front();
  if (methodGroup != '1') {
    record.SetItem("AdmiType", "NON");
  } else if (const char* admissionType = ElectiveAdmissionType(*classification)) {
    record.SetItem("AdmiType", admissionType);
  }
  const bool emergency = *classification == "1" && methodGroup == '2';
  record.SetItem("AdmiTypeNE", emergency ? "EMR" : "");
}

}  // namespace

bool DeriveTypeItems(DataRecord& record) {
  DeriveAgeType(record);
  DeriveAdmissionTypes(record);
  if (record.trace != nullptr) [[unlikely]] {
    TraceEvent& event = record.trace->Event(
        record, "DeriveTypeItems", "the age type and admission types of the reporting record");
    for (std::string_view name :
         {"PSSAge", "PSSCLASSPAT", "ADMIMETH", "AgeType", "AdmiType", "AdmiTypeNE"}) {
      if (const std::string* value = record.FindItem(name)) event.Value(name, *value);
    }
    event.Outcome("set");
  }
  return true;
}

}  // namespace veltra

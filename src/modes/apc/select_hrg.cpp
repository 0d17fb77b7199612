#include "modes/apc/select_hrg.h"

#include <array>
#include <string_view>

namespace veltra {
namespace {

struct Candidate {
  std::string_view item;
  std::string_view flag;
};

// The candidate routes in order of precedence, with the flag that names each.
constexpr std::array<Candidate, 5> kCandidates{{
    {"TraumaHRG", "M"},
    {"BurnHRG", "B"},
    {"ProcHRG", "P"},
    {"ExceptHRG", "G"},
    {"DiagHRG", "D"},
}};

bool IsErrorGroup(std::string_view hrg) { return hrg.starts_with('U'); }

// The first non-empty candidate, or null when the record has errors, a candidate is an error
// group or every candidate is empty.
const Candidate* ChooseCandidate(const DataRecord& record) {
  if (!record.errors.empty()) return nullptr;
  for (const Candidate& candidate : kCandidates) {
    if (IsErrorGroup(record.ItemText(candidate.item))) return nullptr;
  }
  for (const Candidate& candidate : kCandidates) {
    if (!record.ItemText(candidate.item).empty()) return &candidate;
  }
  return nullptr;
}

}  // namespace

bool SelectHRG(DataRecord& record) {
  if (const Candidate* chosen = ChooseCandidate(record)) {
    record.SetItem("HRG", record.ItemText(chosen->item));
    record.SetItem("GroupingMethodFlag", chosen->flag);
  }
  const std::string* hrg = record.FindItem("HRG");
  if (hrg == nullptr || hrg->empty()) {
    record.SetItem("HRG", kErrorHrg);
    record.SetItem("GroupingMethodFlag", "U");
  }
  return true;
}

}  // namespace veltra

#include "modes/apc/select_hrg.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "trace/trace_step.h"
#include "util/item_names.h"

namespace veltra {
namespace {

struct Candidate {
  std::string_view item;
  std::string_view flag;
  int slot = kSingleItemNames.Slot(item);  // among the known single-valued names
};

// The candidate routes in order of precedence, with the flag that names each.
constexpr std::array<Candidate, 5> kCandidates{{
    {"TraumaHRG", "M"},
    {"BurnHRG", "B"},
    {"ProcHRG", "P"},
    {"ExceptHRG", "G"},
    {"DiagHRG", "D"},
}};
static_assert(std::all_of(kCandidates.begin(), kCandidates.end(),
                          [](const Candidate& candidate) { return candidate.slot >= 0; }));

// The candidate's text, or empty when absent, found by its slot.
std::string_view CandidateText(const DataRecord& record, const Candidate& candidate) {
  const std::string* value = record.FindItemAt(candidate.slot);
  return value ? std::string_view(*value) : std::string_view();
}

bool IsErrorGroup(std::string_view hrg) { return hrg.starts_with('U'); }

// The first non-empty candidate, or null when the record has errors, a candidate is an error
// group or every candidate is empty.
const Candidate* ChooseCandidate(const DataRecord& record) {
  if (!record.errors.empty()) return nullptr;
  for (const Candidate& candidate : kCandidates) {
    if (IsErrorGroup(CandidateText(record, candidate))) return nullptr;
  }
  for (const Candidate& candidate : kCandidates) {
    if (!CandidateText(record, candidate).empty()) return &candidate;
  }
  return nullptr;
}

// The candidates as selection saw them, and what it chose and why.
[[gnu::cold, gnu::noinline]] void TraceSelection(const DataRecord& record,
                                                 const Candidate* chosen) {
  TraceEvent& event = record.trace->Event(record, "SelectHRG",
                                          "the first usable candidate, in the order of the routes");
  for (const Candidate& candidate : kCandidates) {
    event.Value(candidate.item, record.ItemText(candidate.item));
  }
  if (chosen != nullptr) {
    event.Outcome("HRG " + Quoted(record.ItemText(chosen->item)) + " from " + Quoted(chosen->item) +
                  ", flag " + Quoted(chosen->flag));
    return;
  }
  std::string why;
  if (!record.errors.empty()) {
    why = "the record has errors";
  } else if (std::any_of(kCandidates.begin(), kCandidates.end(), [&record](const Candidate& c) {
               return IsErrorGroup(record.ItemText(c.item));
             })) {
    why = "a candidate is an error group";
  } else {
    why = "every candidate is empty";
  }
  const std::string_view hrg = record.ItemText("HRG");
  event.Outcome("no candidate (" + why + "): HRG " + Quoted(hrg) +
                (hrg == kErrorHrg ? ", flag \"U\"" : ""));
}

}  // namespace

bool SelectHRG(DataRecord& record) {
  if (const Candidate* chosen = ChooseCandidate(record)) {
    record.SetItem("HRG", CandidateText(record, *chosen));
    record.SetItem("GroupingMethodFlag", chosen->flag);
  }
  const std::string* hrg = record.FindItem("HRG");
  if (hrg == nullptr || hrg->empty()) {
    record.SetItem("HRG", kErrorHrg);
    record.SetItem("GroupingMethodFlag", "U");
  }
  if (record.trace != nullptr) [[unlikely]] {
    TraceSelection(record, ChooseCandidate(record));
  }
  return true;
}

}  // namespace veltra

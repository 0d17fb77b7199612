#include "modes/apc/trimpoint_calculator.h"

#include <cstdint>
#include <string_view>

#include "refdata/reference_files.h"
#include "trace/trace_step.h"
#include "util/text.h"

namespace veltra {
namespace {

// The admission methods whose spells use the second trimpoint value. An admission method counts
// when it occurs anywhere inside this text.
constexpr std::string_view kSecondValueMethods = ",11,12,13,";

int32_t ChooseTrimpoint(const TrimpointRecord& trimpoint, DataRecord& record, bool spellMode) {
  if (!spellMode) return trimpoint.value1;
  const std::string& method = record.Item("ADMIMETH");
  const bool second = !method.empty() && kSecondValueMethods.find(method) != std::string_view::npos;
  return second ? trimpoint.value2 : trimpoint.value3;
}

[[gnu::cold, gnu::noinline]] void TraceNoTrimpoint(const DataRecord& record, bool spellMode) {
  record.trace
      ->Event(record, "TrimpointCalculator",
              spellMode ? "the spell trimpoint" : "the episode trimpoint")
      .Value("HRG", record.ItemText("HRG"))
      .Outcome("none: the HRG has no trimpoint row");
}

// Which trimpoint applied and the excess bed day arithmetic.
[[gnu::cold, gnu::noinline]] void TraceTrimpoint(const DataRecord& record,
                                                 const TrimpointRecord& row, bool spellMode,
                                                 int32_t trimpoint, int32_t stay, int32_t excess) {
  TraceEvent& event = record.trace->Event(
      record, "TrimpointCalculator", spellMode ? "the spell trimpoint" : "the episode trimpoint");
  event.Ref(kTrimpointFile, row.line).Value("HRG", row.hrg);
  if (spellMode) {
    const std::string_view method = record.ItemText("ADMIMETH");
    const bool second =
        !method.empty() && kSecondValueMethods.find(method) != std::string_view::npos;
    event.Value("ADMIMETH", method)
        .Value("Column", second ? "elective (ADMIMETH 11, 12 or 13)" : "other admissions");
  } else {
    event.Value("Column", "episode");
  }
  event.Number("Trimpoint", trimpoint).Number("EpiDur", stay);
  event.Value("Excess", Decimal(stay) + " - " + Decimal(trimpoint) + " = " + Decimal(excess) +
                            (excess < 0 ? ", counted as 0" : ""));
  event.Value(spellMode ? "SpellExcessBeddays" : "ExcessBeddays", Decimal(excess < 0 ? 0 : excess))
      .Outcome("set");
}

}  // namespace

bool TrimpointCalculator::Build(ReferenceResolver& resolver) {
  trimpoints_ = &resolver.data().trimpoints;
  return true;
}

bool TrimpointCalculator::Apply(DataRecord& record, bool spellMode) const {
  if (trimpoints_ == nullptr) return false;
  auto found = trimpoints_->find(record.Item("HRG"));
  if (found == trimpoints_->end()) {
    if (record.trace != nullptr) [[unlikely]] {
      TraceNoTrimpoint(record, spellMode);
    }
    return true;
  }

  const int32_t trimpoint = ChooseTrimpoint(found->second, record, spellMode);
  const std::string* duration = record.FindItem("EpiDur");
  const int32_t stay = duration != nullptr && !duration->empty() ? ReadInt(*duration) : 0;
  const int32_t excess = WrapSub(stay, trimpoint);
  record.SetItem(spellMode ? "SpellTrimpoint" : "Trimpoint", Decimal(trimpoint));
  record.SetItem(spellMode ? "SpellExcessBeddays" : "ExcessBeddays",
                 Decimal(excess < 0 ? 0 : excess));
  if (record.trace != nullptr) [[unlikely]] {
    TraceTrimpoint(record, found->second, spellMode, trimpoint, stay, excess);
  }
  return true;
}

}  // namespace veltra

#include "modes/apc/trimpoint_calculator.h"

#include <cstdint>
#include <string_view>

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

}  // namespace

bool TrimpointCalculator::Build(ReferenceResolver& resolver) {
  trimpoints_ = &resolver.data().trimpoints;
  return true;
}

bool TrimpointCalculator::Apply(DataRecord& record, bool spellMode) const {
  if (trimpoints_ == nullptr) return false;
  auto found = trimpoints_->find(record.Item("HRG"));
  if (found == trimpoints_->end()) return true;

  const int32_t trimpoint = ChooseTrimpoint(found->second, record, spellMode);
  const std::string* duration = record.FindItem("EpiDur");
  const int32_t stay = duration != nullptr && !duration->empty() ? ReadInt(*duration) : 0;
  const int32_t excess = WrapSub(stay, trimpoint);
  record.SetItem(spellMode ? "SpellTrimpoint" : "Trimpoint", Decimal(trimpoint));
  record.SetItem(spellMode ? "SpellExcessBeddays" : "ExcessBeddays",
                 Decimal(excess < 0 ? 0 : excess));
  return true;
}

}  // namespace veltra

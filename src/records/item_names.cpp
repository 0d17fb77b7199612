#include "records/item_names.h"

#include <cstring>

namespace veltra {
namespace {

// The single-valued names of the field type table, then the working items of the methods.
constexpr std::string_view kSingleNames[kSingleItemSlots] = {
    "HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3", "Id",
    "Age", "SEX", "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "MAINSPEF",
    "TRETSPEF", "FIRSTATT", "AEPatGroup", "ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD",
    "DSD", "LSD", "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date", "Calc_CC_Days", "Flag",
    "PCC_CCUF", "PerWt", "PerWtBand", "GestLen", "Age_days", "NCC_CCUF", "CCDate", "DISDATE",
    "EpiCount", "ADMISORC", "ADMIMETH", "CLASSPAT", "CRITICALCAREDAYS", "DISDEST", "DISMETH",
    "EpiDur", "REHABILITATIONDAYS", "NEOCARE", "PBC", "SPCDAYS", "SpellReportFlag", "PDiag",
    "SDiag", "AgeType", "AdmiType", "AdmiTypeNE", "PSSCLASSPAT", "PSSAge", "ReportingEpiDur",
    "Trimpoint", "ExcessBeddays", "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays",
    "EpiDurV", "EpiDurValue", "SpellEpiDurValue",
    // Working items of the grouping methods.
    "GateTriggerField", "GateTriggerPos", "DiagHRG", "HRG_ERROR", "ProcHRG", "TraumaHRG",
    "BurnHRG", "ExceptHRG", "DomTraumaProcedure", "DomCC", "PINV", "PTRE"};

constexpr std::string_view kMultiNames[kMultiItemSlots] = {
    "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest",
    "ACCDays", "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP"};

}  // namespace

std::size_t NameIndex::Bucket(std::string_view name) {
  if (name.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  std::size_t hash = name.size() * 0x9E37u;
  hash ^= byte(0) * 0x85EBu + byte(name.size() - 1) * 0xC2B2u + byte(name.size() / 2) * 0x27D4u;
  if (name.size() > 3) hash += byte(3) * 0x1657u;
  return (hash ^ (hash >> 9)) & (kTableSize - 1);
}

NameIndex::NameIndex(const std::string_view* names, std::size_t count)
    : names_(names), count_(count) {
  for (short& entry : table_) entry = -1;
  for (std::size_t slot = 0; slot < count; ++slot) {
    std::size_t bucket = Bucket(names[slot]);
    while (table_[bucket] >= 0) bucket = (bucket + 1) & (kTableSize - 1);
    table_[bucket] = static_cast<short>(slot);
  }
}

int NameIndex::Slot(std::string_view name) const {
  for (std::size_t bucket = Bucket(name);; bucket = (bucket + 1) & (kTableSize - 1)) {
    const short slot = table_[bucket];
    if (slot < 0) return -1;
    const std::string_view candidate = names_[slot];
    if (candidate.size() == name.size() &&
        std::memcmp(candidate.data(), name.data(), name.size()) == 0) {
      return slot;
    }
  }
}

const NameIndex& SingleItemNames() {
  static const NameIndex index(kSingleNames, kSingleItemSlots);
  return index;
}

const NameIndex& MultiItemNames() {
  static const NameIndex index(kMultiNames, kMultiItemSlots);
  return index;
}

namespace {
// Built when the library loads, before any export runs.
[[maybe_unused]] const NameIndex& kLoadTimeSingle = SingleItemNames();
[[maybe_unused]] const NameIndex& kLoadTimeMulti = MultiItemNames();
}  // namespace

}  // namespace veltra

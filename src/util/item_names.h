// The item names the grouper itself knows, each with a fixed slot, so that records can keep these
// items in place instead of searching a tree of names: one index for single-valued names, one for
// multi-valued names. The single-valued names begin with those of the field type table (the first
// kListedSingleItems slots); the multi-valued names are exactly the table's. The indexes are
// constants, built at compile time; any number of threads may read them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "util/name_index.h"

namespace veltra {

inline constexpr std::array<std::string_view, 84> kSingleItemNameList = {
    // The single-valued names of the field type table.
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
    // Working items of the grouping methods (not in the field type table).
    "GateTriggerField", "GateTriggerPos", "DiagHRG", "HRG_ERROR", "ProcHRG", "TraumaHRG", "BurnHRG",
    "ExceptHRG", "DomTraumaProcedure", "DomCC", "PINV", "PTRE"};
inline constexpr std::size_t kListedSingleItems = 72;

inline constexpr std::array<std::string_view, 14> kMultiItemNameList = {
    "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC",        "RenalBBV", "Treat",    "Invest",
    "ACCDays",      "Diagnosis", "DiagnosisCC",  "EpiDurArray", "SSC",      "SpellSSC", "BP"};

inline constexpr std::size_t kSingleItemSlots = kSingleItemNameList.size();
inline constexpr std::size_t kMultiItemSlots = kMultiItemNameList.size();

inline constexpr NameIndex kSingleItemNames{kSingleItemNameList};
inline constexpr NameIndex kMultiItemNames{kMultiItemNameList};

}  // namespace veltra

#include "records/field_types.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <initializer_list>
#include <string>

#include "records/string_hash.h"

namespace veltra {
namespace {

using FieldTypeTable = boost::unordered_flat_map<std::string, FieldType, StringHash, StringEqual>;

FieldTypeTable BuildFieldTypeTable() {
  static constexpr std::string_view kSingleValued[] = {
      "HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3",
      "Id", "Age", "SEX", "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV",
      "MAINSPEF", "TRETSPEF", "FIRSTATT", "AEPatGroup", "ACC_CCUF", "BCSD", "ACSD", "BRSD",
      "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D", "CC_Start_Date",
      "CC_Discharge_Date", "Calc_CC_Days", "Flag", "PCC_CCUF", "PerWt", "PerWtBand", "GestLen",
      "Age_days", "NCC_CCUF", "CCDate", "DISDATE", "EpiCount", "ADMISORC", "ADMIMETH",
      "CLASSPAT", "CRITICALCAREDAYS", "DISDEST", "DISMETH", "EpiDur", "REHABILITATIONDAYS",
      "NEOCARE", "PBC", "SPCDAYS", "SpellReportFlag", "PDiag", "SDiag", "AgeType", "AdmiType",
      "AdmiTypeNE", "PSSCLASSPAT", "PSSAge", "ReportingEpiDur", "Trimpoint", "ExcessBeddays",
      "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays", "EpiDurV", "EpiDurValue",
      "SpellEpiDurValue"};
  static constexpr std::string_view kMultiValued[] = {
      "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest",
      "ACCDays", "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP"};
  FieldTypeTable table;
  for (std::string_view name : kSingleValued) table[std::string(name)] = FieldType::kSingle;
  for (std::string_view name : kMultiValued) table[std::string(name)] = FieldType::kMulti;
  return table;
}

const FieldTypeTable& Table() {
  static const FieldTypeTable table = BuildFieldTypeTable();
  return table;
}

// Built when the library loads, before any export runs.
[[maybe_unused]] const FieldTypeTable& kLoadTimeTable = Table();

}  // namespace

FieldType FieldTypeOf(std::string_view name) {
  const FieldTypeTable& table = Table();
  auto found = table.find(name);
  return found == table.end() ? FieldType::kNotListed : found->second;
}

}  // namespace veltra

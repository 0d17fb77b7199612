#include "records/field_properties.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <initializer_list>
#include <string>
#include <vector>

#include "util/string_hash.h"

namespace veltra {
namespace {

using PropertyList = std::vector<FieldProperty>;
using ItemProperties =
    boost::unordered_flat_map<std::string, PropertyList, StringHash, StringEqual>;
using MethodProperties =
    boost::unordered_flat_map<std::string, ItemProperties, StringHash, StringEqual>;

constexpr FieldProperty kRequired{"required", "true"};
constexpr FieldProperty kPersist{"persistOnCopy", "true"};
constexpr FieldProperty kUppercase{"uppercase", "true"};
constexpr FieldProperty kDate{"date", "true"};

constexpr FieldProperty Default(std::string_view value) { return {"default", value}; }

void Add(ItemProperties& table, std::initializer_list<std::string_view> items,
         std::initializer_list<FieldProperty> properties) {
  for (std::string_view item : items) table[std::string(item)] = PropertyList(properties);
}

ItemProperties BuildDefaultTable() {
  ItemProperties table;
  Add(table, {"Diagnosis"}, {kUppercase, kPersist, {"persistOnCopyLimit", "1"}});
  Add(table, {"Procedure"}, {kUppercase});
  Add(table, {"Age"}, {kRequired, kPersist, Default("25")});
  Add(table, {"SEX"}, {kRequired, kPersist, Default("1")});
  Add(table, {"DISDATE"}, {kRequired, Default("20170410"), kPersist, kDate});
  Add(table, {"MAINSPEF"}, {kRequired, Default("300"), kPersist});
  Add(table, {"TRETSPEF"}, {kRequired, Default("300"), kPersist});
  Add(table, {"FIRSTATT"}, {kRequired, Default("1")});
  Add(table, {"ACC_CCUF"}, {kRequired, Default("01")});
  Add(table, {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D"},
      {Default("1")});
  Add(table, {"CC_Start_Date"}, {Default("20170401")});
  Add(table, {"CC_Discharge_Date"}, {Default("20170401")});
  Add(table, {"PCC_CCUF"}, {kRequired, Default("04"), kPersist});
  Add(table, {"PerWt"}, {kRequired, Default("3.000")});
  Add(table, {"GestLen"}, {kRequired, Default("40"), kPersist});
  Add(table, {"Age_days"}, {kRequired, Default("0"), {"incrementOnCopy", "1"}});
  Add(table, {"NCC_CCUF"}, {kRequired, Default("13")});
  Add(table, {"CCDate"}, {kRequired, Default("20170401"), {"incrementOnCopy", "1"}, kDate});
  Add(table, {"ADMISORC"}, {kRequired, Default("19"), kPersist});
  Add(table, {"ADMIMETH"}, {kRequired, Default("11"), kPersist});
  Add(table, {"DISMETH"}, {kRequired, Default("1"), kPersist});
  Add(table, {"DISDEST"}, {kRequired, Default("19"), kPersist});
  Add(table, {"CLASSPAT"}, {kRequired, Default("1"), kPersist});
  Add(table, {"NEOCARE"}, {Default("8"), kPersist});
  Add(table, {"EpiDur"}, {kRequired, Default("0"), kPersist});
  Add(table, {"CRITICALCAREDAYS"}, {Default("0")});
  Add(table, {"REHABILITATIONDAYS"}, {Default("0")});
  Add(table, {"SPCDAYS"}, {Default("0")});
  Add(table, {"HBV", "HCV", "HIV"}, {Default("UNK")});
  Add(table, {"RenalMod"}, {kRequired});
  Add(table, {"RenalSite"}, {kRequired});
  return table;
}

MethodProperties BuildMethodTable() {
  MethodProperties table;
  Add(table["APC"], {"Id"}, {kRequired});
  Add(table["APC"], {"Diagnosis"},
      {kRequired, {"requiredLimit", "1"}, kUppercase, kPersist, {"persistOnCopyLimit", "1"}});
  Add(table["NRD"], {"Age"}, {kRequired});
  Add(table["EM"], {"Age"}, {kRequired});
  return table;
}

const ItemProperties& DefaultTable() {
  static const ItemProperties table = BuildDefaultTable();
  return table;
}

const MethodProperties& MethodTable() {
  static const MethodProperties table = BuildMethodTable();
  return table;
}

// Built when the library loads, before any export runs.
[[maybe_unused]] const ItemProperties& kLoadTimeDefaults = DefaultTable();
[[maybe_unused]] const MethodProperties& kLoadTimeOverrides = MethodTable();

}  // namespace

FieldProperties FieldPropertiesOf(std::string_view method, std::string_view item) {
  const MethodProperties& overrides = MethodTable();
  if (auto forMethod = overrides.find(method); forMethod != overrides.end()) {
    if (auto found = forMethod->second.find(item); found != forMethod->second.end()) {
      return found->second;
    }
  }
  const ItemProperties& defaults = DefaultTable();
  if (auto found = defaults.find(item); found != defaults.end()) return found->second;
  return {};
}

}  // namespace veltra

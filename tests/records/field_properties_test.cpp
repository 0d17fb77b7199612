#include "records/field_properties.h"

#include <gtest/gtest.h>

#include <string>

namespace veltra {
namespace {

// "name=value;name=value" for compact expectations.
std::string Flatten(FieldProperties properties) {
  std::string text;
  for (const FieldProperty& property : properties) {
    if (!text.empty()) text += ';';
    text.append(property.name).append("=").append(property.value);
  }
  return text;
}

TEST(FieldPropertiesTest, MethodListsReplaceDefaultsAndOthersFallBack) {
  struct Case {
    const char* method;
    const char* item;
    const char* expected;
  };
  const Case cases[] = {
      {"NRD", "Age", "required=true"},
      {"EM", "Age", "required=true"},
      {"ACC", "Age", "required=true;persistOnCopy=true;default=25"},
      {"APC", "Diagnosis",
       "required=true;requiredLimit=1;uppercase=true;persistOnCopy=true;persistOnCopyLimit=1"},
      {"NAC", "Diagnosis", "uppercase=true;persistOnCopy=true;persistOnCopyLimit=1"},
      {"APC", "Id", "required=true"},
      {"NRD", "Id", ""},
      {"APC", "NEOCARE", "default=8;persistOnCopy=true"},
      {"APC", "DISDATE", "required=true;default=20170410;persistOnCopy=true;date=true"},
      {"NCC", "CCDate", "required=true;default=20170401;incrementOnCopy=1;date=true"},
      {"NCC", "Age_days", "required=true;default=0;incrementOnCopy=1"},
      {"PCC", "PerWt", "required=true;default=3.000"},
      {"ACC", "CCL3D", "default=1"},
      {"NRD", "HIV", "default=UNK"},
      {"NRD", "RenalSite", "required=true"},
      {"NRD", "RenalAccess", ""},
      {"APC", "HRG", ""},
      {"APC", "age", ""},
      {"apc", "Diagnosis", "uppercase=true;persistOnCopy=true;persistOnCopyLimit=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flatten(FieldPropertiesOf(c.method, c.item)), c.expected)
        << c.method << " " << c.item;
  }
}

}  // namespace
}  // namespace veltra

// The SPC unbundled HRG, shared by the admitted care and non-admitted methods: the record's
// "TRETSPEF" looked up in a specialty stage, and, when that gives no match and the plan has one,
// a fixed code looked up in a fallback stage. The match's HRG is appended to "UnbundledHRG" with
// "*" and the "SPCDAYS" count, unless it is exactly "UZ99" (which also stops the fallback). Gate
// items are left as they are. Built once by its method's Initialise, read-only afterwards.
#pragma once

#include <string>
#include <string_view>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

struct SPCPlan {
  std::string_view specialtyStage;  // looked up under code type "TRETSPEF"
  std::string_view fallbackStage;   // empty: no fallback
  std::string_view fallbackCodeType;
  std::string_view fallbackCode;
  bool createsSpecialtyItem = false;  // whether reading "TRETSPEF" creates it empty
};

class SPCUnbundling {
 public:
  // Requires: `qualifiers` and the plan's texts outlive this object. Replaces the earlier
  // configuration. False when a stage or code type is missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver, const SPCPlan& plan);

  bool ready() const { return ready_; }

  // False only when not ready (then nothing is written).
  bool Apply(DataRecord& record) const;

 private:
  bool ready_ = false;
  const QualifierLists* qualifiers_ = nullptr;
  const CodeMap* specialty_ = nullptr;
  const CodeMap* fallback_ = nullptr;
  std::string_view fallbackCode_;
  bool createsSpecialtyItem_ = false;
};

}  // namespace veltra

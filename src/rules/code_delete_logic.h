// Blanks the procedure codes that a matched trigger consumed: the triggering procedure, the codes
// its gate and entry rule sets select, and the approach and site codes that follow it. Codes are
// blanked, never removed, and only after every mark of one deletion is known. Does nothing until
// Build has succeeded. Read-only after Build.
#pragma once

#include <boost/dynamic_bitset.hpp>

#include <cstddef>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/trigger_search.h"

namespace veltra {

class CodeDeleteLogic {
 public:
  // Resolves "Approach", then "Site"; false when either is missing.
  bool Build(ReferenceResolver& resolver);

  // Blanks what the match at `position` consumed in `procedures`.
  void DeleteTriggeredCodes(std::size_t position, const TriggerMatch& match,
                            Values& procedures) const;

  // Adds marks for the codes that the "Procedure" rules of `ruleSet` select (other rules select
  // nothing); `marks` grows to one bit per procedure value when it is shorter. With
  // `coverQualifiers` the approach and site codes that follow a selected code are selected too.
  void MarkRuleCodes(std::size_t position, const RuleSet* ruleSet, const Values& procedures,
                     boost::dynamic_bitset<>& marks, bool coverQualifiers) const;

  // A code in the "Approach" or "Site" list (the empty text is not one).
  bool IsQualifier(std::string_view code) const;

  bool enabled() const { return enabled_; }

 private:
  bool enabled_ = false;
  const ListMap* site_ = nullptr;
  const ListMap* approach_ = nullptr;
};

}  // namespace veltra

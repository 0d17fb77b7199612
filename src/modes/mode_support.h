// Initialisation steps that the ACC, PCC, NCC, EM and NRD methods share: resolving the qualifier
// lists and a trigger stage's code map, each reporting in words what the reference data lacks.
// Called from Initialise only; the grouping path never uses them.
#pragma once

#include <string>
#include <string_view>

#include "refdata/reference_data.h"
#include "rules/qualifier_lists.h"

namespace veltra {

// Fills `qualifiers` afresh with "Approach" and "Site"; false, with `problem` naming the missing
// list, when either is absent.
bool ResolveQualifierLists(QualifierLists& qualifiers, const ReferenceData& referenceData,
                           std::string& problem);

// The code map of `stage` and `codeType`; null, with `problem` naming the missing stage or code
// type, when either is absent.
const CodeMap* ResolveTriggerCodes(const ReferenceData& referenceData, std::string_view stage,
                                   std::string_view codeType, std::string& problem);

}  // namespace veltra

// Evaluates a rule set against a record: the AND of its rules in order, stopping at the first
// false one; "True" rules are passed over. An absent rule set is false, an empty one true.
// The only change evaluation makes to the record: reading "GateTriggerField", "GateTriggerPos" and
// "DGVP" creates them empty when absent. Rules of type DGVPInList and NestedDGVPInList evaluate
// to false, and so does a gate rule (RelDataItemInList, NextDataItemInList) whose "GateTriggerPos"
// holds no number or one outside the 32-bit range. Sums wrap at 32 bits. Allocates nothing beyond
// the small level and distinct-value sets of the nested and distinct-sum rules, which stay in
// place for the first 16 members.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "rules/qualifier_lists.h"

namespace veltra {

// Whether the "Procedure" rules of an evaluation count the record's dominant procedure ("DGVP")
// like any other code, or pass over it once where it is found (the procedure HRG and the critical
// care searches, whose trigger code is the dominant one).
enum class Dgvp : bool { kCounted, kPassedOver };

bool EvaluateRuleSet(const QualifierLists& qualifiers, DataRecord& record, const RuleSet* ruleSet,
                     Dgvp dgvp);

// One rule on its own, as EvaluateRuleSet applies it ("True" gives true).
bool EvaluateRule(const QualifierLists& qualifiers, DataRecord& record, const Rule& rule,
                  Dgvp dgvp);

}  // namespace veltra

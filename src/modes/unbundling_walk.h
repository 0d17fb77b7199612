// The procedure walk that collects unbundled HRGs, shared by the admitted care and non-admitted
// methods. Each non-empty "Procedure" value is tried against the stages of the first group, in
// order, then against those of the second group; the first stage of a group whose trigger entry
// holds gives the value appended to "UnbundledHRG", and the procedure is then consumed by the code
// deletion. An optional specialty stage ("TRETSPEF" codes) is tried once per record, between the
// two groups of the first non-empty procedure (or at the end when there is none). The gate items
// name "Procedure" and the position of the procedure being tried.
//
// A walk is built once by its method's Initialise and is read-only afterwards; Apply changes only
// the record it is given.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/code_delete_logic.h"
#include "rules/qualifier_lists.h"
#include "rules/trigger_search.h"

namespace veltra {

// The day count of an unbundled HRG that carries one: the text of `dayItem` when it is present,
// not empty and not exactly "0" (copied as it is, so "05" stays "05"); otherwise "1".
std::string_view UnbundledDayCount(const DataRecord& record, std::string_view dayItem);

// Which stages a walk tries. Every stage of both groups is required under code type "OPCS". The
// specialty stage, when named, is optional: a reference data without it leaves the specialty step
// out, but a stage that exists must have code type "TRETSPEF".
struct UnbundlingPlan {
  std::span<const std::string_view> firstGroup;
  std::string_view specialtyStage;
  std::span<const std::string_view> secondGroup;
};

class UnbundlingWalk {
 public:
  // Requires: `qualifiers`, `codeDeleteLogic` and the plan's texts outlive the walk. Replaces the
  // whole earlier configuration. False when a required stage or code type is missing.
  bool Build(const QualifierLists& qualifiers, const CodeDeleteLogic& codeDeleteLogic,
             ReferenceResolver& resolver, const UnbundlingPlan& plan);

  bool ready() const { return ready_; }

  // False when the record got an unbundled "UZ01Z" (with the "UZ05" or "UZ06" error its entry
  // names), or when the walk is not ready (then nothing is written); true otherwise.
  bool Apply(DataRecord& record) const;

 private:
  struct Stage {
    const CodeMap* codes = nullptr;
    bool countsRehabilitationDays = false;  // the "Urehab" stage
  };
  struct StageGroup {
    std::vector<Stage> stages;
    // Every code of any of the stages (the values unused): most procedures are in none of them.
    CodeTable codes;
    bool empty() const { return stages.empty(); }
  };

  static bool AddStages(ReferenceResolver& resolver, std::span<const std::string_view> names,
                        StageGroup& group);
  // Tries the value now at `position`, one of the group's codes, stage by stage and handles the
  // first match; true when a stage matched.
  bool TryGroup(const StageGroup& group, DataRecord& record, Values& procedures,
                std::size_t position, bool& result) const;
  void TrySpecialty(DataRecord& record, bool& result) const;
  void HandleMatch(const TriggerMatch& match, const Stage& stage, DataRecord& record,
                   Values& procedures, std::size_t position, bool& result) const;
  [[gnu::cold, gnu::noinline]] void TraceUnbundled(DataRecord& record, const TriggerMatch& match,
                                                   const CodeMap* codes, Values& procedures,
                                                   std::size_t position,
                                                   std::size_t errorsBefore) const;

  bool ready_ = false;
  StageGroup firstGroup_;
  const CodeMap* specialty_ = nullptr;
  StageGroup secondGroup_;
  const QualifierLists* qualifiers_ = nullptr;
  const CodeDeleteLogic* codeDeleteLogic_ = nullptr;
};

}  // namespace veltra

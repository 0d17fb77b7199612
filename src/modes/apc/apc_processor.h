// The "APC" grouping method (Admitted Patient Care (APC)). Initialise builds its components in a
// fixed order against the reference data; Group then validates and prepares each episode, derives
// its net durations, runs the episode grouping chain and the episode trimpoint, and groups the
// spell: a spell of one episode reports through that episode, any other spell is pooled and
// grouped as a whole on the spell record. Every problem becomes an error entry and the error HRG
// "UZ01Z"; Group itself always succeeds.
//
// Threads: Initialise must not overlap any other call. Afterwards Group only reads the processor
// and the reference data and writes the record it is given, so several threads may group at once.
#pragma once

#include <memory>

#include "modes/apc/diagnosis_grouper.h"
#include "modes/apc/exception_grouper.h"
#include "modes/apc/multiple_trauma_grouper.h"
#include "modes/apc/pbc_grouper.h"
#include "modes/apc/spc_grouper.h"
#include "modes/apc/spell_consistency_checker.h"
#include "modes/apc/spell_grouper.h"
#include "modes/apc/trimpoint_calculator.h"
#include "modes/apc/unbundled_grouper.h"
#include "modes/mode_processor.h"
#include "modes/procedure_grouper.h"
#include "rules/burn_logic.h"
#include "rules/code_delete_logic.h"
#include "rules/combination_logic.h"
#include "rules/episode_validator.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class APCProcessor : public IModeProcessor {
 public:
  APCProcessor();
  // Always true.
  bool Group(SpellRecord& spell) const override;

 protected:
  // Builds every component from scratch, in order; false at the first component that cannot find
  // its reference data. Components after it stay unbuilt.
  bool Build(ReferenceResolver& resolver) override;

 private:
  void ResetComponents();
  void CreateValidation(const ReferenceData& referenceData);

  // The episode loop: false when the episode did not group.
  bool GroupEpisode(DataRecord& episode) const;
  // Upper-cases the codes and validates the episode; false when it cannot be grouped.
  bool PrepareEpisode(DataRecord& episode) const;
  // The episode grouping chain; returns the unbundled HRG result.
  bool RunEpisodeChain(DataRecord& episode) const;

  // The spell path for a spell of exactly one episode: the episode reports for the spell.
  void GroupSingleEpisodeSpell(SpellRecord& spell) const;
  // The spell path for any other number of episodes: pooled and grouped on the spell record.
  void GroupPooledSpell(SpellRecord& spell, bool episodesGrouped) const;
  // The grouping chain as it runs on a pooled spell record.
  void RunSpellChain(SpellRecord& spell) const;

  std::unique_ptr<EpisodeValidator> validator_;
  std::unique_ptr<SpellConsistencyChecker> consistencyChecker_;
  QualifierLists qualifiers_;
  CodeDeleteLogic codeDeleteLogic_;
  CombinationLogic combinationLogic_;
  UnbundledGrouper unbundledGrouper_;
  SPCGrouper spcGrouper_;
  BurnLogic burnLogic_;
  MultipleTraumaGrouper multipleTraumaGrouper_;
  ProcedureGrouper procedureGrouper_;
  ExceptionGrouper exceptionGrouper_;
  DiagnosisGrouper diagnosisGrouper_;
  PBCGrouper episodePbcGrouper_;
  SpellGrouper spellGrouper_;
  PBCGrouper spellPbcGrouper_;
  TrimpointCalculator trimpointCalculator_;
};

}  // namespace veltra

// The "EM" grouping method (Emergency Medicine (EM)). Each episode is one attendance: every
// investigation is paired with every treatment, each pair ("I <code>+T <code>") is looked up in
// the "EM" / "Combination" triggers, the byte-wise lowest HRG found is kept (the first pair wins
// among equal HRGs), and the attendance's patient group ("EM" / "AEPatGroup") may then refine it.
// Read-only once initialised; Group writes only to the spell it is given.
#pragma once

#include <optional>

#include "modes/mode_processor.h"
#include "rules/episode_validator.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class EMProcessor : public IModeProcessor {
 public:
  const char* Name() const override { return "EM"; }
  const char* Description() const override { return "Emergency Medicine (EM)"; }
  bool Initialise(const ReferenceData& referenceData) override;
  // Always true; problems are errors on the episodes.
  bool Group(SpellRecord& spell) const override;
  const FieldList& OutputSpellFields() const override { return outputSpellFields_; }
  const FieldList& OutputEpisodeFields() const override { return outputEpisodeFields_; }
  const FieldList& InputSpellFields() const override { return inputSpellFields_; }
  const FieldList& InputEpisodeFields() const override { return inputEpisodeFields_; }
  int32_t MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }

 private:
  bool PrepareEpisode(DataRecord& episode) const;
  void GroupPairs(DataRecord& episode, std::string& hrg) const;
  void RefineByPatientGroup(DataRecord& episode, std::string& hrg) const;

  const CodeMap* pairTriggers_ = nullptr;  // "EM" / "Combination"
  std::optional<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  const CodeMap* patientGroupTriggers_ = nullptr;  // "EM" / "AEPatGroup"
  FieldList outputSpellFields_;
  FieldList outputEpisodeFields_;
  FieldList inputSpellFields_;
  FieldList inputEpisodeFields_;
};

}  // namespace veltra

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
  EMProcessor();
  // Always true; problems are errors on the episodes.
  bool Group(SpellRecord& spell) const override;

 protected:
  bool Build(ReferenceResolver& resolver) override;

 private:
  bool PrepareEpisode(DataRecord& episode) const;
  void GroupPairs(DataRecord& episode, std::string& hrg) const;
  void RefineByPatientGroup(DataRecord& episode, std::string& hrg) const;
  // Group's steps for a traced attendance, each inside its trace step.
  [[gnu::cold, gnu::noinline]] bool TracedGroup(DataRecord& episode) const;
  // Sets "UZ01Z" on an attendance that did not group; false then.
  bool Conclude(DataRecord& episode, bool prepared) const;

  const CodeMap* pairTriggers_ = nullptr;  // "EM" / "Combination"
  std::optional<EpisodeValidator> validator_;
  QualifierLists qualifiers_;
  const CodeMap* patientGroupTriggers_ = nullptr;  // "EM" / "AEPatGroup"
};

}  // namespace veltra

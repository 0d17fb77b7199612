// The "NCC" grouping method (Neonatal Critical Care (NCC)).
#pragma once

#include "modes/mode_processor.h"

namespace veltra {

class NCCProcessor : public IModeProcessor {
 public:
  const char* Name() const override { return "NCC"; }
  const char* Description() const override { return "Neonatal Critical Care (NCC)"; }
  bool Initialise(const ReferenceData& referenceData) override;
  bool Group(SpellRecord& spell) const override;
  const FieldList& OutputSpellFields() const override { return outputSpellFields_; }
  const FieldList& OutputEpisodeFields() const override { return outputEpisodeFields_; }
  const FieldList& InputSpellFields() const override { return inputSpellFields_; }
  const FieldList& InputEpisodeFields() const override { return inputEpisodeFields_; }
  int32_t MaxEpisodes() const override { return 250; }
  bool HideSpellOutput() const override { return true; }

 private:
  FieldList outputSpellFields_;
  FieldList outputEpisodeFields_;
  FieldList inputSpellFields_;
  FieldList inputEpisodeFields_;
};

}  // namespace veltra

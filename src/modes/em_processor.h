// The "EM" grouping method (Emergency Medicine (EM)).
#pragma once

#include "modes/mode_processor.h"

namespace veltra {

class EMProcessor : public IModeProcessor {
 public:
  const char* Name() const override { return "EM"; }
  const char* Description() const override { return "Emergency Medicine (EM)"; }
  bool Initialise(const ReferenceData& referenceData) override;
  bool Group(SpellRecord& spell) const override;
  const FieldList& OutputSpellFields() const override { return outputSpellFields_; }
  const FieldList& OutputEpisodeFields() const override { return outputEpisodeFields_; }
  const FieldList& InputSpellFields() const override { return inputSpellFields_; }
  const FieldList& InputEpisodeFields() const override { return inputEpisodeFields_; }
  int32_t MaxEpisodes() const override { return 1; }
  bool HideSpellOutput() const override { return true; }

 private:
  FieldList outputSpellFields_;
  FieldList outputEpisodeFields_;
  FieldList inputSpellFields_;
  FieldList inputEpisodeFields_;
};

}  // namespace veltra

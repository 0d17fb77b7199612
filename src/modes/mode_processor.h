// The interface of the seven grouping methods. A method is initialised against the loaded
// reference data (resolving everything it needs into references) and then groups one spell at a
// time, changing only the record it is given: Group is const, so one initialised method may group
// records on several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/spell_record.h"
#include "refdata/reference_data.h"

namespace veltra {

using FieldList = std::vector<std::string>;

class IModeProcessor {
 public:
  virtual ~IModeProcessor() = default;

  virtual const char* Name() const = 0;
  virtual const char* Description() const = 0;
  // Prepares the method against the loaded tables; false when something it needs is missing.
  // Each call starts every component from scratch.
  virtual bool Initialise(const ReferenceData& referenceData) = 0;
  // Groups one spell with its episodes in place; false means an internal failure.
  virtual bool Group(SpellRecord& spell) const = 0;
  virtual const FieldList& OutputSpellFields() const = 0;
  virtual const FieldList& OutputEpisodeFields() const = 0;
  virtual const FieldList& InputSpellFields() const = 0;
  virtual const FieldList& InputEpisodeFields() const = 0;
  virtual int32_t MaxEpisodes() const = 0;
  virtual bool HideSpellOutput() const = 0;

  // What the last Initialise could not find, in one line; empty after a success.
  const std::string& InitialiseProblem() const { return initialiseProblem_; }

 protected:
  // Records why Initialise failed and returns false, for `return InitialiseFailed(...)`.
  bool InitialiseFailed(std::string problem) {
    initialiseProblem_ = std::move(problem);
    return false;
  }
  void ClearInitialiseProblem() { initialiseProblem_.clear(); }

 private:
  std::string initialiseProblem_;
};

}  // namespace veltra

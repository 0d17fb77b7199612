// The frame every grouping method shares. A method states what it is in one MethodDescriptor (its
// name, description, episode limit, whether its spell output is hidden, and the four field lists
// the schema publishes), builds its components against the loaded reference data in Build, and
// groups one spell at a time in Group, changing only the spell it is given.
//
// Initialise runs Build from scratch with a fresh ReferenceResolver; when Build stops at a name it
// cannot resolve, Initialise returns false and InitialiseProblem names what was missing. The field
// lists read empty until an Initialise has succeeded, and again after one that failed.
//
// Threads: Initialise must not overlap any other call on the method. Afterwards Group is const and
// only reads the method and the reference data, so one method may group on many threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "records/spell_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "util/field_types.h"

namespace veltra {

using FieldList = std::vector<std::string>;

struct MethodDescriptor {
  const char* name = "";
  const char* description = "";
  int32_t maxEpisodes = 1;
  bool hideSpellOutput = true;
  FieldList inputSpellFields = {};
  FieldList inputEpisodeFields = {};
  FieldList outputSpellFields = {};
  FieldList outputEpisodeFields = {};
};

class IModeProcessor {
 public:
  explicit IModeProcessor(MethodDescriptor descriptor);
  virtual ~IModeProcessor() = default;
  // Components keep references into their method, so a method stays where it was built.
  IModeProcessor(const IModeProcessor&) = delete;
  IModeProcessor& operator=(const IModeProcessor&) = delete;

  const char* Name() const { return descriptor_.name; }
  const char* Description() const { return descriptor_.description; }
  int32_t MaxEpisodes() const { return descriptor_.maxEpisodes; }
  bool HideSpellOutput() const { return descriptor_.hideSpellOutput; }
  const FieldList& InputSpellFields() const { return Published(descriptor_.inputSpellFields); }
  const FieldList& InputEpisodeFields() const { return Published(descriptor_.inputEpisodeFields); }
  const FieldList& OutputSpellFields() const { return Published(descriptor_.outputSpellFields); }
  const FieldList& OutputEpisodeFields() const {
    return Published(descriptor_.outputEpisodeFields);
  }
  // The output lists with each name resolved (util/field_types.h), in the same order, for the
  // reply of every request; empty while the lists read empty.
  std::span<const ItemRef> OutputSpellItems() const { return Published(outputSpellItems_); }
  std::span<const ItemRef> OutputEpisodeItems() const { return Published(outputEpisodeItems_); }

  // Prepares the method against the loaded tables, which must outlive it; false when something it
  // needs is missing. Each call starts every component from scratch.
  bool Initialise(const ReferenceData& referenceData);
  // What the last Initialise could not find, in one line; empty after a success.
  const std::string& InitialiseProblem() const { return initialiseProblem_; }

  // Groups one spell with its episodes in place; false means an internal failure.
  virtual bool Group(SpellRecord& spell) const = 0;

 protected:
  // Builds the method's components in order; false at the first one that cannot resolve what it
  // needs (the resolver then holds the name).
  virtual bool Build(ReferenceResolver& resolver) = 0;

 private:
  const FieldList& Published(const FieldList& fields) const;
  std::span<const ItemRef> Published(const std::vector<ItemRef>& items) const {
    return initialised_ ? std::span<const ItemRef>(items) : std::span<const ItemRef>();
  }

  const MethodDescriptor descriptor_;
  // Views of the names in descriptor_, which never changes.
  const std::vector<ItemRef> outputSpellItems_;
  const std::vector<ItemRef> outputEpisodeItems_;
  bool initialised_ = false;
  std::string initialiseProblem_;
};

}  // namespace veltra

// What a build step uses to resolve the names it needs into references to the loaded tables. Each
// lookup returns null when the name is absent and then records what was missing, worded the one
// way every build step reports it:
//   no "ProcHier" list
//   no trigger stage "Core1"
//   no code type "OPCS" in trigger stage "Core1"
//   no code "0" of code type "Default" in trigger stage "Core5"
// Only the first problem is kept: build steps stop at the first name they cannot resolve, and that
// name is what CS_LastError and `veltra check` show. A lookup that may fail without failing the
// step goes to data() instead. One resolver serves one Initialise on one thread; the references it
// hands out live as long as the ReferenceData.
#pragma once

#include <string>
#include <string_view>

#include "refdata/reference_data.h"

namespace veltra {

class ReferenceResolver {
 public:
  explicit ReferenceResolver(const ReferenceData& data) : data_(data) {}
  ReferenceResolver(const ReferenceResolver&) = delete;
  ReferenceResolver& operator=(const ReferenceResolver&) = delete;

  const ReferenceData& data() const { return data_; }

  const ListMap* List(std::string_view name);
  const CodeMap* Codes(std::string_view stage, std::string_view codeType);
  const TriggerGroups* Triggers(std::string_view stage, std::string_view codeType,
                                std::string_view code);

  // The first name that could not be resolved, in the words above; empty while none failed.
  const std::string& problem() const { return problem_; }

 private:
  void Missing(std::string problem);

  const ReferenceData& data_;
  std::string problem_;
};

}  // namespace veltra

// Finds a record's global exception HRG ("ExceptHRG") from the single trigger list of
// "Core5"/"Default"/"0", which applies to every record: the rules decide. An exception HRG that is
// an error group (starts with "U") is also reported as the message-form error "Global exception
// grouped to chaper U" on field "EPISODE", on episodes and spells alike. An unbuilt grouper returns
// false and writes nothing. Read-only after Build; several threads may apply it at once.
#pragma once

#include "records/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/reference_resolver.h"
#include "rules/qualifier_lists.h"

namespace veltra {

class ExceptionGrouper {
 public:
  // Keeps references to `qualifiers` (which must outlive the grouper) and to the trigger groups of
  // "Core5"/"Default"/"0"; false when they are missing.
  bool Build(const QualifierLists& qualifiers, ReferenceResolver& resolver);

  // False when unbuilt; true otherwise.
  bool Apply(DataRecord& record) const;

 private:
  const QualifierLists* qualifiers_ = nullptr;
  const TriggerGroups* exceptionTriggers_ = nullptr;
};

}  // namespace veltra

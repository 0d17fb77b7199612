// Derives the age band and admission types of an admitted care spell, which the rules of the
// reference data read: "AgeType" ("Child" below 19, else "Adult") from "PSSAge", "AdmiType" and
// "AdmiTypeNE" from "ADMIMETH" and "PSSCLASSPAT". Run on the record that reports for the spell,
// after "PSSAge" and "PSSCLASSPAT" are set there. Pure function of the record.
#pragma once

#include "records/data_record.h"

namespace veltra {

// Always true. An absent or empty "PSSAge" leaves "AgeType" as it is; one that holds no number
// empties it. Without "PSSCLASSPAT" or "ADMIMETH" the admission types are left as they are.
bool DeriveTypeItems(DataRecord& record);

}  // namespace veltra

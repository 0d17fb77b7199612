// Chooses a record's "HRG" from its candidate items in the fixed precedence "TraumaHRG" (flag
// "M"), "BurnHRG" ("B"), "ProcHRG" ("P"), "ExceptHRG" ("G"), "DiagHRG" ("D") and records the
// route in "GroupingMethodFlag". A record with errors, or with any candidate that is an error group
// (starts with "U"), gets no candidate. A record that ends without an "HRG" gets "UZ01Z" and "U";
// an "HRG" already present survives when no candidate is taken. Pure function of the record.
#pragma once

#include "records/data_record.h"

namespace veltra {

// Always true.
bool SelectHRG(DataRecord& record);

}  // namespace veltra

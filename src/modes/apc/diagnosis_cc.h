// Builds a record's multi-valued "DiagnosisCC": its diagnoses in order, less the secondary codes
// that are near-repeats of the primary (same first three characters and either a fourth character
// "9" or the primary's own remainder). The rules of the reference data read "DiagnosisCC".
// An existing "DiagnosisCC" is appended to, not cleared. Pure function of the record.
#pragma once

#include "records/data_record.h"

namespace veltra {

// Always true. Creates "Diagnosis" and "DiagnosisCC" empty when absent.
bool AssignDiagnosisCC(DataRecord& record);

}  // namespace veltra

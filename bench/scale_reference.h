// Writes a national-scale reference set as the seven plain CSV tables, deterministic from a seed.
// It starts from a base set (our demo tables, which hold every stage, list and rule set the seven
// methods resolve) and adds made-up codes at scale: about 12,000 diagnoses and 10,000 procedures
// with their hierarchy ranks and triggers, 2,500 HRGs with a trimpoint and a description each,
// about 60,000 trigger rows, 150,000 list rows and 3,000 rule sets. Every code is only shaped like
// a real one and every mapping is invented. The files are plain text; encipher them with
// `veltra refdata encrypt` before preparing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "scale_random.h"

namespace veltra::bench {

// Reads the base tables from `base`, writes the seven tables into `out` (created if needed) and
// returns the codes the activity should use. Prints one line per table (name, rows) to `summary`.
// Returns empty code lists when a base table cannot be read.
ScaleCodes WriteScaleReference(const std::filesystem::path& base, const std::filesystem::path& out,
                               uint64_t seed, std::ostream& summary);

}  // namespace veltra::bench

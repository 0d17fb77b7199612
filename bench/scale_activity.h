// Writes national-scale activity for every grouping method as JSON Lines (one request a line,
// every item a JSON string), deterministic from a seed and drawn from the codes of the scale
// reference set: admitted care spells of one to five episodes with a few of 20 and more, and
// records of each other method. Also writes the largest admitted care spell a request may carry:
// 87 episodes of 24 procedures and 20 diagnoses each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "scale_random.h"

namespace veltra::bench {

// Writes apc.jsonl, acc.jsonl, pcc.jsonl, ncc.jsonl, nac.jsonl, em.jsonl and nrd.jsonl with
// `records` requests each, and apc87.jsonl with the one largest spell, into `out`. Prints one line
// per file to `summary`. False when a file cannot be written.
bool WriteScaleActivity(const ScaleCodes& codes, const std::filesystem::path& out, int records,
                        uint64_t seed, std::ostream& summary);

}  // namespace veltra::bench

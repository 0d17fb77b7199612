// The dominant code of a multi-valued item by a ranked list (a procedure, trauma or critical care
// hierarchy). Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "records/data_record.h"
#include "refdata/reference_data.h"

namespace veltra {

// The position of the dominant code of `codes`. Walking in order from a best rank of `rankToBeat`,
// a code of `hierarchy` ranked strictly above the best so far becomes dominant and raises the
// best: ties keep the earlier code, and codes ranked `rankToBeat` or lower never win. nullopt when
// no code wins (also when `hierarchy` is null).
std::optional<std::size_t> FindDominantCode(const Values& codes, const ListMap* hierarchy,
                                            int32_t rankToBeat);

}  // namespace veltra

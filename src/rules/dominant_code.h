// The dominant code of a multi-valued item by a ranked list (a procedure, trauma or critical care
// hierarchy): the one search every method and the spell grouping use. Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "records/data_record.h"
#include "refdata/reference_data.h"

namespace veltra {

struct DominantCode {
  std::size_t position = 0;
  int32_t rank = 0;
};

// The dominant code of `codes` among the positions that `considered(position)` accepts. Walking in
// order from a best rank of `rankToBeat`, a considered code of `hierarchy` ranked strictly above
// the best so far becomes dominant and raises the best: ties keep the earlier code, and codes
// ranked `rankToBeat` or lower never win. nullopt when no code wins (also when `hierarchy` is
// null).
template <typename Considered>
std::optional<DominantCode> FindDominantCode(const Values& codes, const ListMap* hierarchy,
                                             int32_t rankToBeat, Considered considered) {
  std::optional<DominantCode> dominant;
  int32_t best = rankToBeat;
  for (std::size_t position = 0; position < codes.size(); ++position) {
    int32_t rank = 0;
    if (considered(position) && ListValue(hierarchy, codes[position], rank) && rank > best) {
      best = rank;
      dominant = DominantCode{position, rank};
    }
  }
  return dominant;
}

// As above, with every position considered.
inline std::optional<DominantCode> FindDominantCode(const Values& codes, const ListMap* hierarchy,
                                                    int32_t rankToBeat) {
  return FindDominantCode(codes, hierarchy, rankToBeat, [](std::size_t) { return true; });
}

}  // namespace veltra

#include "rules/dominant_code.h"

namespace veltra {

std::optional<std::size_t> FindDominantCode(const Values& codes, const ListMap* hierarchy,
                                            int32_t rankToBeat) {
  std::optional<std::size_t> dominant;
  int32_t best = rankToBeat;
  for (std::size_t position = 0; position < codes.size(); ++position) {
    int32_t rank = 0;
    if (ListValue(hierarchy, codes[position], rank) && rank > best) {
      best = rank;
      dominant = position;
    }
  }
  return dominant;
}

}  // namespace veltra

// The deterministic random source and the shared code catalogue of our national-scale benchmark
// data. ScaleRandom gives the same sequence for the same seed on every platform and compiler (no
// standard distributions, whose results differ between libraries). ScaleCodes is what the
// reference generator made up and the activity generator draws from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltra::bench {

class ScaleRandom {
 public:
  explicit ScaleRandom(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A whole number in [0, bound); bound > 0.
  uint32_t Below(uint32_t bound) {
    return static_cast<uint32_t>(((Next() >> 32) * static_cast<uint64_t>(bound)) >> 32);
  }
  // A whole number in [low, high].
  int Between(int low, int high) { return low + static_cast<int>(Below(high - low + 1)); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  // An index in [0, bound) skewed towards the front, as popular codes are: u squared.
  uint32_t Skewed(uint32_t bound) {
    const uint64_t u = Next() >> 40;  // 24 bits
    return static_cast<uint32_t>((u * u * bound) >> 48);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& values) {
    return values[Below(static_cast<uint32_t>(values.size()))];
  }

 private:
  uint64_t state_;
};

// Codes the reference generator wrote, by the role the activity gives them.
struct ScaleCodes {
  std::vector<std::string> diagnoses;      // all ICD codes with Core1 triggers, popular first
  std::vector<std::string> comorbidities;  // the subset in Diag_CC
  std::vector<std::string> procedures;     // all OPCS codes with Core1 triggers, popular first
  std::vector<std::string> unbundled;      // procedures with an unbundled HRG
  std::vector<std::pair<std::string, std::string>> combinable;  // procedure pairs that combine
  std::vector<std::string> approaches;                          // the base "Approach" qualifiers
  std::vector<std::string> sites;                               // the base "Site" qualifiers
};

}  // namespace veltra::bench

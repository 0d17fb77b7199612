// The published initial state of the Blowfish cipher: the 18 P-array words and the 1024 S-box
// words (S-box k at words 256·k to 256·k+255), the fractional hexadecimal digits of pi.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace veltra {

inline constexpr std::size_t kBlowfishPWords = 18;
inline constexpr std::size_t kBlowfishSWords = 1024;

extern const std::array<uint32_t, kBlowfishPWords> kBlowfishInitialP;
extern const std::array<uint32_t, kBlowfishSWords> kBlowfishInitialS;

}  // namespace veltra

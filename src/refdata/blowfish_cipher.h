// Blowfish in electronic-code-book mode, as our reference files use it: each 8-byte block is two
// 32-bit halves read with their first byte least significant (little-endian), left half first.
// SetKey runs the standard key schedule (72 key bytes taken cyclically from the key; bytes past
// the 72nd have no effect). Requires: a key of at least one byte before any block operation.
// Block operations only read the state, so one keyed cipher may serve several threads. The state
// (the key schedule, which deciphers as well as the key does) lives in secret memory: left out of
// core dumps and wiped when the cipher ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "refdata/blowfish_constants.h"
#include "refdata/secret_memory.h"

namespace veltra {

class BlowfishCipher {
 public:
  static constexpr std::size_t kBlockSize = 8;

  // Returns false (and leaves the cipher unkeyed) for an empty key.
  bool SetKey(const unsigned char* key, std::size_t length);
  bool SetKey(std::string_view key) {
    return SetKey(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  }
  bool keyed() const { return keyed_; }

  // One block as two numbers, the standard way (left half first).
  void EncryptHalves(uint32_t& left, uint32_t& right) const;
  void DecryptHalves(uint32_t& left, uint32_t& right) const;

  // Deciphers or enciphers `size` bytes in place, block by block with little-endian halves.
  // Requires: `size` is a multiple of kBlockSize.
  void DecryptBlocks(unsigned char* data, std::size_t size) const;
  void EncryptBlocks(unsigned char* data, std::size_t size) const;

 private:
  struct State {
    std::array<uint32_t, kBlowfishPWords> p;
    std::array<uint32_t, kBlowfishSWords> s;
  };

  static uint32_t Round(const State& state, uint32_t x);
  static void Encrypt(const State& state, uint32_t& left, uint32_t& right);
  static void Decrypt(const State& state, uint32_t& left, uint32_t& right);

  Secret<State> state_;
  bool keyed_ = false;
};

}  // namespace veltra

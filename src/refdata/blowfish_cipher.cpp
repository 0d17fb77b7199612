#include "refdata/blowfish_cipher.h"

#include <utility>

namespace veltra {
namespace {

uint32_t LoadLittleEndian(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void StoreLittleEndian(uint32_t word, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(word);
  bytes[1] = static_cast<unsigned char>(word >> 8);
  bytes[2] = static_cast<unsigned char>(word >> 16);
  bytes[3] = static_cast<unsigned char>(word >> 24);
}

}  // namespace

bool BlowfishCipher::SetKey(const unsigned char* key, std::size_t length) {
  keyed_ = false;
  if (key == nullptr || length == 0) return false;
  State& state = *state_;
  state.p = kBlowfishInitialP;
  state.s = kBlowfishInitialS;
  std::size_t next = 0;
  for (uint32_t& word : state.p) {
    uint32_t keyWord = 0;
    for (int byte = 0; byte < 4; ++byte) {
      keyWord = keyWord << 8 | key[next];
      next = (next + 1) % length;
    }
    word ^= keyWord;
  }
  uint32_t left = 0;
  uint32_t right = 0;
  for (std::size_t i = 0; i < state.p.size(); i += 2) {
    Encrypt(state, left, right);
    state.p[i] = left;
    state.p[i + 1] = right;
  }
  for (std::size_t i = 0; i < state.s.size(); i += 2) {
    Encrypt(state, left, right);
    state.s[i] = left;
    state.s[i + 1] = right;
  }
  keyed_ = true;
  return true;
}

uint32_t BlowfishCipher::Round(const State& state, uint32_t x) {
  const auto& s = state.s;
  return ((s[x >> 24] + s[256 + ((x >> 16) & 255)]) ^ s[512 + ((x >> 8) & 255)]) +
         s[768 + (x & 255)];
}

void BlowfishCipher::Encrypt(const State& state, uint32_t& left, uint32_t& right) {
  for (std::size_t i = 0; i < 16; ++i) {
    left ^= state.p[i];
    right ^= Round(state, left);
    std::swap(left, right);
  }
  std::swap(left, right);
  right ^= state.p[16];
  left ^= state.p[17];
}

void BlowfishCipher::Decrypt(const State& state, uint32_t& left, uint32_t& right) {
  for (std::size_t i = 17; i > 1; --i) {
    left ^= state.p[i];
    right ^= Round(state, left);
    std::swap(left, right);
  }
  std::swap(left, right);
  right ^= state.p[1];
  left ^= state.p[0];
}

void BlowfishCipher::EncryptHalves(uint32_t& left, uint32_t& right) const {
  Encrypt(*state_, left, right);
}

void BlowfishCipher::DecryptHalves(uint32_t& left, uint32_t& right) const {
  Decrypt(*state_, left, right);
}

void BlowfishCipher::DecryptBlocks(unsigned char* data, std::size_t size) const {
  const State& state = *state_;
  for (std::size_t offset = 0; offset + kBlockSize <= size; offset += kBlockSize) {
    uint32_t left = LoadLittleEndian(data + offset);
    uint32_t right = LoadLittleEndian(data + offset + 4);
    Decrypt(state, left, right);
    StoreLittleEndian(left, data + offset);
    StoreLittleEndian(right, data + offset + 4);
  }
}

void BlowfishCipher::EncryptBlocks(unsigned char* data, std::size_t size) const {
  const State& state = *state_;
  for (std::size_t offset = 0; offset + kBlockSize <= size; offset += kBlockSize) {
    uint32_t left = LoadLittleEndian(data + offset);
    uint32_t right = LoadLittleEndian(data + offset + 4);
    Encrypt(state, left, right);
    StoreLittleEndian(left, data + offset);
    StoreLittleEndian(right, data + offset + 4);
  }
}

}  // namespace veltra

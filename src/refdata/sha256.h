// SHA-256 (FIPS 180-4), for the SHA256SUMS file that proves a reference folder is whole. Feed the
// bytes with Update in any pieces, then read the digest once with HexDigest. Used from one
// thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltra {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest as 64 lower-case hexadecimal digits, the form sha256sum prints. Ends the hash:
  // no Update may follow.
  std::string HexDigest();

 private:
  void Block(const unsigned char* block);

  std::array<uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pendingSize_ = 0;
  uint64_t length_ = 0;
};

}  // namespace veltra

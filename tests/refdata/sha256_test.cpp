// SHA-256 against the published test vectors, fed whole and in pieces of every size around the
// 64-byte block.
#include "refdata/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace veltra {
namespace {

std::string Digest(const std::string& bytes, std::size_t piece) {
  Sha256 hash;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    hash.Update(bytes.substr(at, piece));
  }
  return hash.HexDigest();
}

TEST(Sha256, PublishedVectors) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& test : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{55}, std::size_t{63}, std::size_t{64},
                              std::size_t{65}, std::size_t{4096}, test.message.size() + 1}) {
      if (piece == 1 && test.message.size() > 1000) continue;
      EXPECT_EQ(Digest(test.message, piece), test.digest) << test.message.size() << " " << piece;
    }
  }
}

TEST(Sha256, EveryLengthAroundTheBlockPads) {
  // Lengths 55, 56 and 64 need the padding in one block, across two, and in a block of its own.
  const char* const digests[] = {
      "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",  // 55 'a'
      "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",  // 56 'a'
      "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"   // 64 'a'
  };
  std::size_t index = 0;
  for (std::size_t length : {55, 56, 64}) {
    EXPECT_EQ(Digest(std::string(length, 'a'), 7), digests[index++]) << length;
  }
}

}  // namespace
}  // namespace veltra

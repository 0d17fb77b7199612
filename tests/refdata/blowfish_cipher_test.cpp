// The cipher against published Blowfish vectors, which are written with big-endian halves: our
// files hold each half with its first byte least significant.
#include "refdata/blowfish_cipher.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "refdata/reference_data_key.h"

namespace veltra {
namespace {

struct Vector {
  uint64_t key;
  uint64_t plain;
  uint64_t cipher;
};

constexpr Vector kPublishedVectors[] = {
    {0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78},
    {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A},
    {0x3000000000000000, 0x1000000000000001, 0x7D856F9A613063F2},
    {0xFEDCBA9876543210, 0x0123456789ABCDEF, 0x0ACEAB0FC6A0A28D},
};

std::array<unsigned char, 8> BigEndianBytes(uint64_t value) {
  std::array<unsigned char, 8> bytes{};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
  return bytes;
}

// A block as our files hold it: the bytes of each 4-byte half reversed.
std::array<unsigned char, 8> FileBlock(uint64_t value) {
  std::array<unsigned char, 8> bytes = BigEndianBytes(value);
  std::swap(bytes[0], bytes[3]);
  std::swap(bytes[1], bytes[2]);
  std::swap(bytes[4], bytes[7]);
  std::swap(bytes[5], bytes[6]);
  return bytes;
}

TEST(BlowfishCipher, HalvesMatchThePublishedVectors) {
  for (const Vector& vector : kPublishedVectors) {
    BlowfishCipher cipher;
    const auto key = BigEndianBytes(vector.key);
    ASSERT_TRUE(cipher.SetKey(key.data(), key.size()));
    uint32_t left = static_cast<uint32_t>(vector.plain >> 32);
    uint32_t right = static_cast<uint32_t>(vector.plain);
    cipher.EncryptHalves(left, right);
    EXPECT_EQ((uint64_t{left} << 32) | right, vector.cipher) << std::hex << vector.key;
    cipher.DecryptHalves(left, right);
    EXPECT_EQ((uint64_t{left} << 32) | right, vector.plain);
  }
}

TEST(BlowfishCipher, FileBlocksAreTheVectorsWithEachHalfByteSwapped) {
  for (const Vector& vector : kPublishedVectors) {
    BlowfishCipher cipher;
    const auto key = BigEndianBytes(vector.key);
    ASSERT_TRUE(cipher.SetKey(key.data(), key.size()));
    auto block = FileBlock(vector.cipher);
    cipher.DecryptBlocks(block.data(), block.size());
    EXPECT_EQ(block, FileBlock(vector.plain)) << std::hex << vector.key;
    cipher.EncryptBlocks(block.data(), block.size());
    EXPECT_EQ(block, FileBlock(vector.cipher));
  }
}

TEST(BlowfishCipher, DefaultKeyBlocksAgreeWithTheHalvesOfTheSwappedBytes) {
  BlowfishCipher cipher;
  ASSERT_TRUE(cipher.SetKey(kDefaultReferenceDataKey));
  // File bytes 67 45 23 01 EF CD AB 89 are the halves 0x01234567 and 0x89ABCDEF.
  std::array<unsigned char, 8> block = {0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89};
  cipher.EncryptBlocks(block.data(), block.size());
  uint32_t left = 0x01234567;
  uint32_t right = 0x89ABCDEF;
  cipher.EncryptHalves(left, right);
  EXPECT_EQ(block, FileBlock((uint64_t{left} << 32) | right));
  cipher.DecryptBlocks(block.data(), block.size());
  EXPECT_EQ(block, FileBlock(0x0123456789ABCDEF));
}

TEST(BlowfishCipher, BlocksAreEncipheredOneByOne) {
  BlowfishCipher cipher;
  ASSERT_TRUE(cipher.SetKey(kDefaultReferenceDataKey));
  std::string text = "same 8b.same 8b.other 8.";
  cipher.EncryptBlocks(reinterpret_cast<unsigned char*>(text.data()), text.size());
  EXPECT_EQ(text.substr(0, 8), text.substr(8, 8));
  EXPECT_NE(text.substr(0, 8), text.substr(16, 8));
  cipher.DecryptBlocks(reinterpret_cast<unsigned char*>(text.data()), text.size());
  EXPECT_EQ(text, "same 8b.same 8b.other 8.");
}

TEST(BlowfishCipher, KeyBytesAreTakenCyclicallyAndOnlyTheFirst72Count) {
  auto encipher = [](std::string_view key) {
    BlowfishCipher cipher;
    EXPECT_TRUE(cipher.SetKey(key));
    uint32_t left = 1;
    uint32_t right = 2;
    cipher.EncryptHalves(left, right);
    return (uint64_t{left} << 32) | right;
  };
  EXPECT_EQ(encipher("ab"), encipher("abababab"));
  EXPECT_NE(encipher("ab"), encipher("ba"));
  const std::string long72(72, 'k');
  EXPECT_EQ(encipher(long72), encipher(long72 + "anything after"));
  EXPECT_NE(encipher(long72), encipher(std::string(71, 'k') + "x"));
}

TEST(BlowfishCipher, AnEmptyKeyIsRefused) {
  BlowfishCipher cipher;
  EXPECT_FALSE(cipher.SetKey(std::string_view()));
  EXPECT_FALSE(cipher.keyed());
  ASSERT_TRUE(cipher.SetKey("k"));
  EXPECT_FALSE(cipher.SetKey(nullptr, 0));
  EXPECT_FALSE(cipher.keyed());
}

}  // namespace
}  // namespace veltra

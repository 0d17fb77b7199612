// The reply writer copies a text that needs no escape whole: every text comes out as RapidJSON's
// own writer writes it, into a buffer large enough and into one that cuts the document short.
#include <gtest/gtest.h>

#include <rapidjson/writer.h>

#include <string>
#include <string_view>
#include <vector>

#include "plugin/json_writer.h"
#include "plugin/reply_buffer.h"

namespace {

// The document {"<text>":["<text>"]} and its counted length, through `Writer`.
template <typename Writer>
std::pair<std::string, uint64_t> Written(std::string_view text, std::size_t capacity) {
  std::vector<char> bytes(capacity, 'x');
  veltra::ReplyBuffer buffer(bytes.data(), bytes.size());
  {
    rapidjson::MemoryPoolAllocator<> pool;
    Writer writer(buffer, &pool);
    const auto length = static_cast<rapidjson::SizeType>(text.size());
    writer.StartObject();
    writer.Key(text.data(), length);
    writer.StartArray();
    writer.String(text.data(), length);
    writer.EndArray();
    writer.EndObject();
  }
  buffer.Finish();
  return {std::string(bytes.data(), bytes.size()), buffer.length()};
}

TEST(JsonWriter, WritesEveryTextAsRapidJsonDoes) {
  using Plain = rapidjson::Writer<veltra::ReplyBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                  rapidjson::MemoryPoolAllocator<>>;
  const std::string texts[] = {
      "",
      "HRG",
      "AB12345",                       // seven bytes: no whole word
      "12345678",                      // one word exactly
      "1234567890ABCDEFG",             // two words and a tail
      "quote \" in the first word",    // in a word
      "a long text with a quote: \"",  // in the tail
      "back\\slash",
      std::string("nul\0byte", 8),
      "tab\there and a line feed\n",
      "\x1f unit separator",
      "\x7f is no control for JSON",
      "caf\xc3\xa9 \xe2\x82\xac",  // UTF-8 beyond ASCII, copied as it is
      "0123456789abcdef0123456789abcde\"",
      "0123456789abcdef",   // the longest text copied in place
      "0123456789abcdefg",  // the shortest one that is not
      "\"123456789abcdef",
      "0123\xc3\xa9",  // beyond ASCII in the tail only
  };
  for (const std::string& text : texts) {
    for (std::size_t capacity : {std::size_t{256}, std::size_t{9}, std::size_t{1}}) {
      EXPECT_EQ(Written<veltra::JsonWriter>(text, capacity), Written<Plain>(text, capacity))
          << "text \"" << text << "\", capacity " << capacity;
    }
  }
}

// Own keys of every short length, into buffers that end at every point around them: the same
// bytes and counted length as RapidJSON's writer gives.
TEST(JsonWriter, WritesOwnKeysAsRapidJsonDoes) {
  using Plain = rapidjson::Writer<veltra::ReplyBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                  rapidjson::MemoryPoolAllocator<>>;
  const std::string name = "ABCDEFGHIJKLMNOPQRS";
  for (std::size_t size = 0; size <= name.size(); ++size) {
    const std::string key = name.substr(0, size);
    for (std::size_t capacity = 1; capacity <= size + 8; ++capacity) {
      std::vector<char> own(capacity, 'x');
      std::vector<char> plain(capacity, 'x');
      veltra::ReplyBuffer ownBuffer(own.data(), own.size());
      veltra::ReplyBuffer plainBuffer(plain.data(), plain.size());
      rapidjson::MemoryPoolAllocator<> ownPool;
      rapidjson::MemoryPoolAllocator<> plainPool;
      veltra::JsonWriter ownWriter(ownBuffer, &ownPool);
      Plain plainWriter(plainBuffer, &plainPool);
      const auto length = static_cast<rapidjson::SizeType>(size);
      ownWriter.StartObject();
      ownWriter.OwnKey(key.data(), length);
      ownWriter.Bool(true);
      ownWriter.EndObject();
      plainWriter.StartObject();
      plainWriter.Key(key.data(), length);
      plainWriter.Bool(true);
      plainWriter.EndObject();
      ownBuffer.Finish();
      plainBuffer.Finish();
      EXPECT_EQ(own, plain) << "key " << key << ", capacity " << capacity;
      EXPECT_EQ(ownBuffer.length(), plainBuffer.length()) << "key " << key;
    }
  }
}

}  // namespace

// Fuzzes veltra_process on a grouper of the demo reference data, with the request given by its
// length only (copied into memory of exactly that size, so that a read past its end is caught)
// and reply capacities taken from the input: the result is the size the whole reply needs,
// nothing is written past the capacity, a short buffer ends with a NUL, and the reply is the one
// CS_Process gives for the same text up to its first NUL byte.
//
// The enciphered reference folder comes from the environment variable VELTRA_FUZZ_DATA (with its
// trailing separator); scripts/fuzz prepares it. Inputs are those of process_fuzz.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "veltra/veltra.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr char kGuardByte = '\x5a';
veltra_grouper* grouper = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("VELTRA_FUZZ_DATA");
  veltra_error err{};
  grouper = folder == nullptr ? nullptr : veltra_open(folder, nullptr, 0, &err);
  if (grouper == nullptr || !CS_Prepare(folder)) {
    std::fprintf(stderr, "handle_fuzz: set VELTRA_FUZZ_DATA to a reference folder (%s)\n",
                 folder ? err.message : "unset");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 8192;
  const std::size_t length = size - 2;
  std::unique_ptr<char[]> request(new char[length == 0 ? 1 : length]);
  std::memcpy(request.get(), data + 2, length);

  std::vector<char> buffer(capacity + kGuard, kGuardByte);
  const int64_t needed = veltra_process(grouper, request.get(), length, buffer.data(), capacity);
  if (needed < 3) std::abort();  // "{}" and its NUL at the least
  for (std::size_t i = capacity; i < buffer.size(); ++i) {
    if (buffer[i] != kGuardByte) std::abort();  // written past the capacity
  }
  if (capacity > 0 && buffer[std::min<std::size_t>(capacity, needed) - 1] != '\0') std::abort();

  std::vector<char> whole(static_cast<std::size_t>(needed));
  if (veltra_process(grouper, request.get(), length, whole.data(), whole.size()) != needed) {
    std::abort();
  }
  std::vector<char> exported(static_cast<std::size_t>(needed) + 256);
  const std::string text(request.get(), strnlen(request.get(), length));
  if (CS_Process(0, text.c_str(), exported.data(), exported.size()) != needed ||
      std::strcmp(exported.data(), whole.data()) != 0) {
    std::abort();  // not the reply of the exports
  }
  return 0;
}

// Fuzzes CS_Process on a processor prepared with the demo reference data, with reply capacities
// taken from the input: nothing may be written past the capacity, and the reply must end with its
// NUL as the buffer contract says.
//
// The enciphered reference folder comes from the environment variable VELTRA_FUZZ_DATA (with its
// trailing separator); scripts/fuzz prepares it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veltra/plugin.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr char kGuardByte = '\x5a';

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("VELTRA_FUZZ_DATA");
  if (folder == nullptr || !CS_Prepare(folder)) {
    std::fprintf(stderr, "process_fuzz: set VELTRA_FUZZ_DATA to a prepared reference folder (%s)\n",
                 folder ? CS_LastError() : "unset");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the capacity: below 256 (refused), small, or roomy.
  const std::size_t capacity = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 8192;
  std::string request(reinterpret_cast<const char*>(data + 2), size - 2);

  std::vector<char> buffer(capacity + kGuard, kGuardByte);
  int32_t result = CS_Process(0, request.c_str(), buffer.data(), capacity);
  for (std::size_t i = capacity; i < buffer.size(); ++i) {
    if (buffer[i] != kGuardByte) std::abort();  // written past the capacity
  }
  if (capacity < 256) {
    if (result != 0) std::abort();
    for (std::size_t i = 0; i < capacity; ++i) {
      if (buffer[i] != kGuardByte) std::abort();  // a refused buffer stays untouched
    }
    return 0;
  }
  if (result <= 0) std::abort();
  const auto length = static_cast<std::size_t>(result);
  if (length <= capacity) {
    if (buffer[length - 1] != '\0') std::abort();
    if (std::memchr(buffer.data(), '\0', length - 1) != nullptr) std::abort();
  } else if (buffer[capacity - 1] != '\0') {
    std::abort();
  }
  return 0;
}

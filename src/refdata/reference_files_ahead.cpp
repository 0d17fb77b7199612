#include "refdata/reference_files_ahead.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace veltra {

bool MoreThanOneProcessor() {
#if defined(_WIN32)
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    return (process & (process - 1)) != 0;
  }
#else
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) return CPU_COUNT(&allowed) > 1;
#endif
  return std::thread::hardware_concurrency() > 1;
}

ReferenceFilesAhead::ReferenceFilesAhead(const std::string& folder, std::string_view key,
                                         bool digests) {
  if (!MoreThanOneProcessor()) return;
  const bool keyed = cipher_.SetKey(key);
  std::array<bool, kReferenceFiles.size()> opened{};
  for (std::size_t index = 0; index < files_.size(); ++index) {
    opened[index] =
        files_[index].Open(folder + std::string(kReferenceFiles[index]), keyed, digests);
  }
  try {
    worker_ = std::thread([this, opened] {
      for (std::size_t index = 0; index < files_.size(); ++index) {
        if (opened[index]) files_[index].Produce(cipher_);
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the loaders read the files themselves.
  }
}

ReferenceFilesAhead::~ReferenceFilesAhead() {
  if (!worker_.joinable()) return;
  for (DecipheredFile& file : files_) file.Stop();
  worker_.join();
}

}  // namespace veltra

#include "refdata/secret_memory.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace veltra {
namespace {

std::size_t PageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
#endif
}

std::size_t WholePages(std::size_t size) {
  const std::size_t page = PageSize();
  return (size == 0 ? 1 : (size + page - 1) / page) * page;
}

}  // namespace

void WipeBytes(void* data, std::size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

void* AllocateSecretPages(std::size_t size) {
  const std::size_t length = WholePages(size);
#if defined(_WIN32)
  void* pages = VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (pages == nullptr) throw std::bad_alloc();
  VirtualLock(pages, length);  // kept out of the page file where the working set allows
#else
  void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_DONTDUMP)
  madvise(pages, length, MADV_DONTDUMP);
#endif
  mlock(pages, length);  // kept out of swap where the memory lock limit allows
#endif
  return pages;
}

void ReleaseSecretPages(void* pages, std::size_t size) {
  if (pages == nullptr) return;
  const std::size_t length = WholePages(size);
  WipeBytes(pages, length);
#if defined(_WIN32)
  VirtualUnlock(pages, length);
  VirtualFree(pages, 0, MEM_RELEASE);
#else
  munlock(pages, length);
  munmap(pages, length);
#endif
}

char* SecretBytes::Resize(std::size_t size) {
  if (pages_ != nullptr) WipeBytes(pages_, size_);
  if (size > capacity_) {
    void* fresh = AllocateSecretPages(size);
    ReleaseSecretPages(pages_, capacity_);
    pages_ = fresh;
    capacity_ = WholePages(size);
  }
  size_ = size;
  return static_cast<char*>(pages_);
}

void SecretBytes::Assign(std::string_view bytes) {
  char* data = Resize(bytes.size());
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
}

}  // namespace veltra

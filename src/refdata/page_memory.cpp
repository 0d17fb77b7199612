#include "refdata/page_memory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace veltra {

void* AllocatePages(std::size_t size) {
  if (size == 0) return nullptr;
#if defined(_WIN32)
  void* pages = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (pages == nullptr) throw std::bad_alloc();
#else
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
#endif
  return pages;
}

void ReleasePages(void* pages, std::size_t size) {
  if (pages == nullptr) return;
#if defined(_WIN32)
  static_cast<void>(size);
  VirtualFree(pages, 0, MEM_RELEASE);
#else
  munmap(pages, size);
#endif
}

}  // namespace veltra

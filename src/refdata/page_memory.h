// Memory straight from the system's pages, for buffers that a load needs only while it runs (the
// deciphered files, the rows waiting for their layout, values waiting for their list): given back
// to the system as soon as they are freed, so that a load leaves no hole behind in the heap and
// the memory in use after it is that of the tables alone. Not for small or many objects: every
// allocation takes whole pages. Allocation failure throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace veltra {

// At least `size` bytes of zeroed pages; give them back with ReleasePages and the same size.
void* AllocatePages(std::size_t size);
void ReleasePages(void* pages, std::size_t size);

// `count` values of a trivially destructible type, each value-initialised, in pages of their own.
// Move-only.
template <typename T>
class PageArray {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  PageArray() = default;
  explicit PageArray(std::size_t count)
      : values_(static_cast<T*>(AllocatePages(count * sizeof(T)))), count_(count) {
    std::uninitialized_value_construct_n(values_, count_);
  }
  PageArray(PageArray&& other) noexcept
      : values_(std::exchange(other.values_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  PageArray& operator=(PageArray&& other) noexcept {
    PageArray gone(std::move(other));
    std::swap(values_, gone.values_);
    std::swap(count_, gone.count_);
    return *this;
  }
  ~PageArray() { ReleasePages(values_, count_ * sizeof(T)); }

  T* data() { return values_; }
  const T* data() const { return values_; }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t index) { return values_[index]; }
  const T& operator[](std::size_t index) const { return values_[index]; }

 private:
  T* values_ = nullptr;
  std::size_t count_ = 0;
};

// An allocator over AllocatePages, for the hash tables a load keeps only while it runs.
template <typename T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <typename U>
  PageAllocator(const PageAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocatePages(count * sizeof(T))); }
  void deallocate(T* values, std::size_t count) noexcept {
    ReleasePages(values, count * sizeof(T));
  }
  template <typename U>
  bool operator==(const PageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace veltra

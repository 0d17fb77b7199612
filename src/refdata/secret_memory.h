// Memory for the reference data key and for what is derived from it (the cipher's key schedule,
// which deciphers the files as well as the key does). Each holder takes pages of its own that are
// left out of core dumps (Linux: MADV_DONTDUMP; on Windows the pages are only locked where the
// system allows) and wiped before they are given back, so that neither a dump nor memory reused
// later shows the key. Not for large data: every holder takes at least one page.
//
// Move-only unless said otherwise; a holder is used by one thread at a time. Allocation failure
// throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veltra {

// Pages of at least `size` bytes, zeroed; release them with ReleaseSecretPages.
void* AllocateSecretPages(std::size_t size);
// Wipes and gives back pages from AllocateSecretPages (null does nothing).
void ReleaseSecretPages(void* pages, std::size_t size);
// Overwrites `size` bytes with zeros in a way the compiler does not remove.
void WipeBytes(void* data, std::size_t size);

// A byte string held in secret pages.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::string_view bytes) { Assign(bytes); }
  SecretBytes(const SecretBytes& other) : SecretBytes(other.view()) {}
  SecretBytes& operator=(const SecretBytes& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  SecretBytes(SecretBytes&& other) noexcept { Swap(other); }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    SecretBytes gone(std::move(other));
    Swap(gone);
    return *this;
  }
  ~SecretBytes() { ReleaseSecretPages(pages_, capacity_); }

  // Replaces the bytes (the old ones are wiped).
  void Assign(std::string_view bytes);
  // Room for `size` bytes, zeroed, which the caller fills through data(); the old bytes are
  // wiped.
  char* Resize(std::size_t size);
  void Clear() { Resize(0); }

  std::string_view view() const { return {static_cast<const char*>(pages_), size_}; }
  const char* data() const { return static_cast<const char*>(pages_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void Swap(SecretBytes& other) noexcept {
    std::swap(pages_, other.pages_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
  }

  void* pages_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// One value of a trivially copyable type, zero-initialised, held in secret pages.
template <typename T>
class Secret {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Secret() : value_(static_cast<T*>(AllocateSecretPages(sizeof(T)))) {}
  Secret(const Secret& other) : Secret() { *value_ = *other.value_; }
  Secret& operator=(const Secret& other) {
    *value_ = *other.value_;
    return *this;
  }
  Secret(Secret&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Secret& operator=(Secret&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~Secret() { ReleaseSecretPages(value_, sizeof(T)); }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_; }
  const T* operator->() const { return value_; }

 private:
  T* value_;
};

}  // namespace veltra

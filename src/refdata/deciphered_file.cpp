#include "refdata/deciphered_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "refdata/encrypted_csv_reader.h"
#include "refdata/page_memory.h"

namespace veltra {
namespace {

// Bytes read, deciphered and handed on at a time: a whole number of cipher blocks.
constexpr std::size_t kPiece = 64 * 1024;

std::size_t WholePieces(uint64_t size) {
  return static_cast<std::size_t>((size + kPiece - 1) / kPiece * kPiece);
}

}  // namespace

DecipheredFile::Region::~Region() {
  ReleasePages(bytes, capacity);
  // The regions after this one are given back one at a time rather than by a chain of
  // destructors.
  while (next) next = std::move(next->next);
}

DecipheredFile::~DecipheredFile() = default;

DecipheredFile::Region* DecipheredFile::AddRegion(std::size_t capacity, uint64_t start) {
  auto region = std::make_unique<Region>();
  region->bytes = static_cast<unsigned char*>(AllocatePages(capacity));
  region->capacity = capacity;
  region->start = start;
  last_->next = std::move(region);
  last_ = last_->next.get();
  return last_;
}

void DecipheredFile::Publish(uint64_t ready, uint64_t phase) {
  {
    const std::lock_guard<std::mutex> lock(progressMutex_);
    progress_.store(ready * 4 + phase, std::memory_order_release);
  }
  progressChanged_.notify_all();
}

uint64_t DecipheredFile::WaitPast(uint64_t seen) {
  std::unique_lock<std::mutex> lock(progressMutex_);
  progressChanged_.wait(lock, [&] { return progress_.load(std::memory_order_acquire) != seen; });
  return progress_.load(std::memory_order_acquire);
}

bool DecipheredFile::Open(const std::string& path, bool keyed, bool digest) {
  file_.reset(OpenEncipheredFile(path, keyed, openError_));
  if (!file_) {
    progress_.store(kRefused, std::memory_order_relaxed);
    return false;
  }
  // Read straight into the pages below, with no buffer of the stream's own.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  if (digest) sha_.emplace();
  // Room for the whole file as it stands now, and one more byte so that its end is found there
  // too; a file that grows meanwhile gets further regions.
  std::error_code status;
  const uint64_t size = std::filesystem::file_size(path, status);
  first_.capacity = WholePieces((status ? 0 : size) + 1);
  first_.bytes = static_cast<unsigned char*>(AllocatePages(first_.capacity));
  return true;
}

void DecipheredFile::Produce(const BlowfishCipher& cipher) {
  try {
    Read(cipher);
  } catch (const std::bad_alloc&) {
    // Told to the consumer, which raises it where its own reading would have.
    outOfMemory_ = true;
    Publish(progress_.load(std::memory_order_relaxed) / 4, kEnded);
  }
  file_.reset();
}

void DecipheredFile::Read(const BlowfishCipher& cipher) {
  Region* region = &first_;
  uint64_t ready = 0;
  bool ended = false;
  while (!ended && !stop_.load(std::memory_order_relaxed)) {
    if (ready == region->start + region->capacity) region = AddRegion(kPiece, ready);
    unsigned char* at = region->bytes + (ready - region->start);
    const std::size_t room =
        std::min<std::size_t>(kPiece, region->start + region->capacity - ready);
    const std::size_t read = std::fread(at, 1, room, file_.get());
    if (read < room) {
      ended = true;
      readError_ = std::ferror(file_.get()) != 0;
    }
    if (sha_) sha_->Update(at, read);
    if (read > 0) {
      // A partial last block is deciphered zero-filled; only the bytes read are handed on.
      const std::size_t whole = (read + BlowfishCipher::kBlockSize - 1) /
                                BlowfishCipher::kBlockSize * BlowfishCipher::kBlockSize;
      std::memset(at + read, 0, whole - read);
      cipher.DecryptBlocks(at, whole);
    }
    ready += read;
    if (!ended) Publish(ready, kReading);
  }
  Publish(ready, kEnded);
}

bool DecipheredFile::Opened(std::string& error) const {
  if (progress_.load(std::memory_order_acquire) % 4 != kRefused) return true;
  error = openError_;
  return false;
}

std::size_t DecipheredFile::Take(uint64_t offset, unsigned char* out, std::size_t size) {
  uint64_t seen = progress_.load(std::memory_order_acquire);
  while (seen / 4 < offset + size && seen % 4 < kEnded) seen = WaitPast(seen);
  if (outOfMemory_) throw std::bad_alloc();
  const uint64_t ready = seen / 4;
  const std::size_t wanted =
      ready > offset ? static_cast<std::size_t>(std::min<uint64_t>(size, ready - offset)) : 0;
  std::size_t copied = 0;
  while (copied < wanted) {
    const uint64_t at = offset + copied;
    while (at >= reading_->start + reading_->capacity) reading_ = reading_->next.get();
    const std::size_t inRegion =
        static_cast<std::size_t>(reading_->start + reading_->capacity - at);
    const std::size_t count = std::min(wanted - copied, inRegion);
    std::memcpy(out + copied, reading_->bytes + (at - reading_->start), count);
    copied += count;
  }
  return copied;
}

}  // namespace veltra

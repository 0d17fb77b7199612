// One enciphered reference file read and deciphered ahead of the reader that parses it. The file
// is opened first, on the thread that will parse it, exactly as EncryptedCsvReader::Open opens
// (the same refusals in the same words); then one thread (the producer) reads it to its end and
// deciphers it as the reader's chunked reads do (a partial last block zero-filled before it is
// deciphered, a read error ending the file), handing the bytes on as they are ready, while the
// consumer (an EncryptedCsvReader) takes them in order, waiting when it catches up. A reader fed
// from here reads the same rows, warnings and digest as one that reads the file itself.
//
// Thread-safety: Open, then Produce on one thread while the consumer calls on one other; Stop
// may be called from any thread. The object must outlive both, and the cipher Produce is given
// must outlive Produce. The producer allocates nothing from the heap (unless the file grows while
// it is read); the deciphered bytes live in pages of their own, given back to the system when
// the object ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "refdata/blowfish_cipher.h"
#include "refdata/sha256.h"

namespace veltra {

class DecipheredFile {
 public:
  DecipheredFile() = default;
  DecipheredFile(const DecipheredFile&) = delete;
  DecipheredFile& operator=(const DecipheredFile&) = delete;
  ~DecipheredFile();

  // Opens `path` for Produce, `keyed` telling whether the cipher has a key; with `digest`, the
  // SHA-256 of its bytes is computed as they are read. False when refused (the reason then as
  // Opened gives it).
  bool Open(const std::string& path, bool keyed, bool digest);
  // Producer: reads and deciphers the opened file with `cipher` until its end or until Stop is
  // called. Once, after Open returned true. When memory runs out, the consumer's next call raises
  // std::bad_alloc.
  void Produce(const BlowfishCipher& cipher);
  // Asks Produce to end early; what it handed on stays valid.
  void Stop() { stop_.store(true, std::memory_order_relaxed); }

  // Consumer: false when Open refused the file, `error` then in the words
  // EncryptedCsvReader::openError uses.
  bool Opened(std::string& error) const;
  // Consumer: copies the deciphered bytes from `offset` (the count taken so far) into `out`,
  // waiting until `size` of them are ready or the file ended; the count copied, less than `size`
  // only at the end. Requires: Opened returned true.
  std::size_t Take(uint64_t offset, unsigned char* out, std::size_t size);
  // Consumer, after Take came back short: whether a read error ended the file, and the SHA-256 of
  // its bytes (hex; empty unless asked for). HexDigest once.
  bool readError() const { return readError_; }
  std::string HexDigest() { return sha_ ? sha_->HexDigest() : std::string(); }

 private:
  // Pages holding `capacity` bytes of the file from `start` on; the next region follows when the
  // file outgrew this one.
  struct Region {
    Region() = default;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    ~Region();
    unsigned char* bytes = nullptr;
    std::size_t capacity = 0;
    uint64_t start = 0;
    std::unique_ptr<Region> next;
  };
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  // What the producer has handed on: the bytes ready times four, plus one of the phases below.
  // It only grows, so a consumer waits on it alone.
  static constexpr uint64_t kOpened = 0;
  static constexpr uint64_t kReading = 1;
  static constexpr uint64_t kEnded = 2;
  static constexpr uint64_t kRefused = 3;
  void Read(const BlowfishCipher& cipher);
  void Publish(uint64_t ready, uint64_t phase);
  uint64_t WaitPast(uint64_t seen);
  Region* AddRegion(std::size_t capacity, uint64_t start);

  // Read without the lock where it is enough; waited on under it. (A condition variable rather
  // than the atomic's own wait: on some C++ runtimes that one can miss a wake-up.)
  std::atomic<uint64_t> progress_{kOpened};
  std::mutex progressMutex_;
  std::condition_variable progressChanged_;
  std::atomic<bool> stop_{false};
  std::unique_ptr<std::FILE, FileCloser> file_;
  Region first_;
  Region* last_ = &first_;     // producer's
  Region* reading_ = &first_;  // consumer's
  std::optional<Sha256> sha_;
  std::string openError_;
  bool readError_ = false;
  bool outOfMemory_ = false;  // the producer could not get the memory it needed
};

}  // namespace veltra

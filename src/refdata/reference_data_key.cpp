#include "refdata/reference_data_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veltra {
namespace {

const char* Variable(std::string_view name) { return std::getenv(std::string(name).c_str()); }

#if defined(_WIN32)
using Descriptor = int;
Descriptor OpenForReading(const std::string& path) {
  return _open(path.c_str(), _O_RDONLY | _O_BINARY);
}
long ReadSome(Descriptor file, char* data, std::size_t size) {
  return _read(file, data, static_cast<unsigned>(size));
}
void CloseFile(Descriptor file) { _close(file); }
#else
std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof(text), "%04o", mode & 07777);
  return text;
}

using Descriptor = int;
Descriptor OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}
long ReadSome(Descriptor file, char* data, std::size_t size) { return read(file, data, size); }
void CloseFile(Descriptor file) { close(file); }
#endif

// Checks what the open file is: a regular file its group and others can neither read nor write,
// of at most kMaxKeyFileBytes.
bool CheckKeyFile(Descriptor file, const std::string& path, std::string& error) {
#if defined(_WIN32)
  struct _stat64 status {};
  if (_fstat64(file, &status) != 0) {
#else
  struct stat status {};
  if (fstat(file, &status) != 0) {
#endif
    error = "the key file " + path + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if ((status.st_mode & S_IFMT) != S_IFREG) {
    error = "the key file " + path + " is not a regular file";
    return false;
  }
#if !defined(_WIN32)
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = "the key file " + path + " may be read or written by its group or others (mode " +
            Octal(status.st_mode) + "): make it its owner's only (chmod 600 " + path + ")";
    return false;
  }
#endif
  if (static_cast<uint64_t>(status.st_size) > kMaxKeyFileBytes) {
    error = "the key file " + path + " holds " + std::to_string(status.st_size) +
            " bytes, more than a key (at most " + std::to_string(kMaxKeyFileBytes) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool ReadKeyFile(const std::string& path, SecretBytes& key, std::string& error) {
  key.Clear();
  const Descriptor file = OpenForReading(path);
  if (file < 0) {
    error = "the key file " + path + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  bool good = CheckKeyFile(file, path, error);
  if (good) {
    // One byte more than allowed, to see a file that grew after it was checked.
    char* data = key.Resize(kMaxKeyFileBytes + 1);
    std::size_t size = 0;
    while (size < kMaxKeyFileBytes + 1) {
      const long count = ReadSome(file, data + size, kMaxKeyFileBytes + 1 - size);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        error = "the key file " + path + " cannot be read: " + std::strerror(errno);
        good = false;
      }
      if (count <= 0) break;
      size += static_cast<std::size_t>(count);
    }
    if (good && size > kMaxKeyFileBytes) {
      error = "the key file " + path + " holds more than a key (at most " +
              std::to_string(kMaxKeyFileBytes) + " bytes)";
      good = false;
    }
    if (size > 0 && data[size - 1] == '\n') --size;
    if (size > 0 && data[size - 1] == '\r') --size;
    if (good && size == 0) {
      error = "the key file " + path + " holds no key";
      good = false;
    }
    if (good) {
      SecretBytes exact(std::string_view(data, size));
      key = std::move(exact);
    }
  }
  CloseFile(file);
  if (!good) key.Clear();
  return good;
}

bool ReferenceDataKeyFromEnvironment(SecretBytes& key, std::string& error) {
  const char* keyFile = Variable(kReferenceDataKeyFileVariable);
  const char* text = Variable(kReferenceDataKeyVariable);
  if (keyFile != nullptr && text != nullptr) {
    error = "both " + std::string(kReferenceDataKeyVariable) + " and " +
            std::string(kReferenceDataKeyFileVariable) + " are set: set only one";
    key.Clear();
    return false;
  }
  if (keyFile != nullptr) return ReadKeyFile(keyFile, key, error);
  key.Assign(text != nullptr ? std::string_view(text) : kDefaultReferenceDataKey);
  return true;
}

}  // namespace veltra

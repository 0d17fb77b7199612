// The seven reference files of one load read and deciphered ahead of their loaders, on one thread
// of their own, in the order they are loaded, so that deciphering a file overlaps parsing and
// building the tables before it. The files are opened (and refused, as the loaders would refuse
// them) when the object is made, by the thread that made it. Only where the process may run on
// more than one processor: on one, or when no thread can be started, files() is null and the
// loaders read the files themselves, as they would without this.
//
// The thread ends with the object: the destructor asks it to stop and waits for it, so no thread
// outlives a load, whether it succeeded, failed or threw. Used by the thread that made it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <thread>

#include "refdata/blowfish_cipher.h"
#include "refdata/deciphered_file.h"
#include "refdata/reference_files.h"

namespace veltra {

class ReferenceFilesAhead {
 public:
  // Opens `folder` followed directly by each file name and starts reading them; with `digests`,
  // the SHA-256 of each file is computed as well.
  ReferenceFilesAhead(const std::string& folder, std::string_view key, bool digests);
  ReferenceFilesAhead(const ReferenceFilesAhead&) = delete;
  ReferenceFilesAhead& operator=(const ReferenceFilesAhead&) = delete;
  ~ReferenceFilesAhead();

  // The files in kReferenceFiles order, or null when they are not read ahead.
  std::array<DecipheredFile, kReferenceFiles.size()>* files() {
    return worker_.joinable() ? &files_ : nullptr;
  }

 private:
  BlowfishCipher cipher_;
  std::array<DecipheredFile, kReferenceFiles.size()> files_;
  std::thread worker_;
};

// Whether the process may run on more than one processor (its affinity, where the system says).
bool MoreThanOneProcessor();

}  // namespace veltra

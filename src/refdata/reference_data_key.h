// The setting `referenceDataKey`: the key that deciphers the reference files. A host sets it with
// CS_SetReferenceDataKey (or passes it to veltra_open); otherwise the environment gives it, read
// at each Prepare: the file named by VELTRA_REFERENCE_DATA_KEY_FILE, or the text of
// VELTRA_REFERENCE_DATA_KEY; without either, the shipped default applies. The key is held in
// secret memory (see SecretBytes), never logged, shown or written anywhere, and no message
// contains it.
#pragma once

#include <string>
#include <string_view>

#include "refdata/secret_memory.h"

namespace veltra {

inline constexpr std::string_view kReferenceDataKeyVariable = "VELTRA_REFERENCE_DATA_KEY";
inline constexpr std::string_view kReferenceDataKeyFileVariable = "VELTRA_REFERENCE_DATA_KEY_FILE";
inline constexpr std::string_view kDefaultReferenceDataKey = "QX_2940pinemoth";
// The most bytes a key file may hold (the cipher uses the first 72).
inline constexpr std::size_t kMaxKeyFileBytes = 4096;

// Reads the key from the file at `path`: all its bytes but one line end (LF or CR LF) at the end.
// Refused, with `error` naming the file and what to do, when it is not a regular file, is larger
// than kMaxKeyFileBytes, holds no key, or (not on Windows) may be read or written by its group or
// others. On success `key` holds it; on failure `key` is empty.
bool ReadKeyFile(const std::string& path, SecretBytes& key, std::string& error);

// The key the environment gives: the key file's bytes when VELTRA_REFERENCE_DATA_KEY_FILE is set,
// else the text of VELTRA_REFERENCE_DATA_KEY when it is set (an empty text included, which
// callers refuse), else the shipped default. False, with `error`, when the key file cannot be
// used or both variables are set.
bool ReferenceDataKeyFromEnvironment(SecretBytes& key, std::string& error);

}  // namespace veltra

// The files of a load read ahead: on more than one processor each file is refused when it is
// made, in the reader's words, or read through to the same rows; on one processor nothing is
// read ahead.
#include "refdata/reference_files_ahead.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <string>

#include "refdata/cipher_files.h"
#include "refdata/encrypted_csv_reader.h"
#include "refdata/reference_data_key.h"
#include "support/fixtures.h"

namespace veltra {
namespace {

using testing::ReadAllRows;

TEST(ReferenceFilesAhead, EachFileIsRefusedOrReadAsTheReaderWouldRefuseOrReadIt) {
  if (!MoreThanOneProcessor()) GTEST_SKIP() << "one processor: nothing is read ahead";
  const std::string folder = testing::FreshWorkFolder("refdata-ahead");
  for (std::size_t index = 0; index < kReferenceFiles.size(); ++index) {
    if (index % 2 == 1) continue;  // every other file is missing
    testing::WriteEnciphered(folder + std::string(kReferenceFiles[index]),
                             "file," + std::to_string(index) + "\n");
  }
  ReferenceFilesAhead ahead(folder, kDefaultReferenceDataKey, false);
  ASSERT_NE(ahead.files(), nullptr);
  for (std::size_t index = 0; index < kReferenceFiles.size(); ++index) {
    const std::string path = folder + std::string(kReferenceFiles[index]);
    EncryptedCsvReader direct;
    const bool opens = direct.Open(path, kDefaultReferenceDataKey, kPlainDialect);
    EXPECT_EQ(opens, index % 2 == 0) << path;
    EncryptedCsvReader reader;
    ASSERT_EQ(reader.OpenAhead((*ahead.files())[index], kPlainDialect), opens) << path;
    EXPECT_EQ(reader.openError(), direct.openError()) << path;
    if (opens) {
      EXPECT_EQ(ReadAllRows(reader), ReadAllRows(direct)) << path;
    }
  }
}

TEST(ReferenceFilesAhead, NothingIsReadAheadOnOneProcessor) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const bool more = MoreThanOneProcessor();
  ReferenceFilesAhead ahead(testing::FreshWorkFolder("refdata-ahead-one"), kDefaultReferenceDataKey,
                            false);
  const bool readAhead = ahead.files() != nullptr;
  ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
  EXPECT_FALSE(more);
  EXPECT_FALSE(readAhead);
}

}  // namespace
}  // namespace veltra

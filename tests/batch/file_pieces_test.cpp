// Reading pieces of a file: where the header ends, where the first spell after a point starts,
// and what a piece holds.
#include "batch/file_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltra::tool {
namespace {

PieceScan Scan(const std::string& text, PieceSettings settings) {
  PieceScan scan;
  EXPECT_TRUE(ScanPiece(text, settings, scan));
  return scan;
}

PieceSettings WithHeader(std::string_view header, bool midLine = false, bool atEnd = false) {
  PieceSettings settings;
  settings.header = header;
  settings.midLine = midLine;
  settings.atEnd = atEnd;
  return settings;
}

TEST(FilePiecesTest, FindsTheEndOfTheHeaderAfterAByteOrderMarkAndBlankLines) {
  const std::string text = "\xEF\xBB\xBF\n\nSpellId;Id\nA;1\nA;2\n";
  const PieceScan scan = Scan(text, PieceSettings());
  EXPECT_EQ(scan.headerSize, text.find("A;1"));
  EXPECT_EQ(scan.start, scan.headerSize);
  EXPECT_EQ(scan.rows, 2u);  // the separator is found in the header, as the batch finds it
  EXPECT_EQ(scan.lines, 2u);
  ASSERT_EQ(scan.spellLines.size(), 1u);
  EXPECT_EQ(scan.spellLines[0], 1u);
}

TEST(FilePiecesTest, CutsOnlyWhereASpellStarts) {
  const std::string header = "SpellId,Id,Note\n";
  struct Case {
    const char* what;
    std::string text;
    std::string cutBefore;  // empty: no cut
  };
  const std::vector<Case> cases = {
      {"after the first row's spell", "A,1,x\nA,2,x\nB,1,x\nB,2,x\n", "B,1"},
      {"never before the first row", "A,1,x\nB,1,x\nC,1,x\n", "B,1"},
      {"a blank SpellId is a spell of its own", "A,1,x\n,2,x\nA,3,x\n", ",2,x"},
      {"the whole text one spell", "A,1,x\nA,2,x\nA,3,x\n", ""},
      {"not beside a broken row", "A,1,x\nA,2\nB,1,x\nC,1,x\n", "C,1"},
      {"not before a row that may be cut short", "A,1,x\nA,2,x\nB,1", ""},
      {"a quoted cell over lines stays whole", "A,1,\"a\nb\"\nB,1,x\nB,2,x\n", "B,1"},
  };
  for (const Case& c : cases) {
    const PieceScan scan = Scan(c.text, WithHeader(header));
    if (c.cutBefore.empty()) {
      EXPECT_EQ(scan.cut, -1) << c.what;
    } else {
      EXPECT_EQ(scan.cut, static_cast<int64_t>(c.text.find(c.cutBefore))) << c.what;
    }
  }
}

TEST(FilePiecesTest, WithoutASpellIdColumnEveryRowIsASpell) {
  const std::string text = "1,x\n2,x\n3,x\n";
  const PieceScan scan = Scan(text, WithHeader("Id,Note\n"));
  EXPECT_EQ(scan.cut, 4);
  EXPECT_EQ(scan.rows, 3u);
  EXPECT_TRUE(scan.spellHashes.empty());
}

TEST(FilePiecesTest, SkipsThePartOfALineBeforeTheFirstLineFeed) {
  const std::string text = "ll of A,1,x\nA,2,x\nB,1,x\nB,2,x";
  const PieceScan scan = Scan(text, WithHeader("SpellId,Id,Note\n", true, true));
  EXPECT_EQ(scan.start, text.find("A,2"));
  EXPECT_EQ(scan.cut, static_cast<int64_t>(text.find("B,1")));
  EXPECT_EQ(scan.rows, 3u);  // the last row is whole: the text ends where the file ends
  EXPECT_EQ(scan.lines, 2u);
}

TEST(FilePiecesTest, ListsEachSpellIdOnceWithItsFirstLine) {
  const std::string text = "A,1\nA,2\nB,1\nA,3\n\nC,1\n";
  const PieceScan scan = Scan(text, WithHeader("SpellId,Id\n"));
  ASSERT_EQ(scan.spellHashes.size(), 3u);
  EXPECT_EQ(scan.spellHashes[0], SpellIdHash("A"));
  EXPECT_EQ(scan.spellHashes[2], SpellIdHash("C"));
  EXPECT_EQ(scan.spellLines, (std::vector<uint64_t>{1, 3, 6}));
  EXPECT_EQ(scan.rows, 5u);
  EXPECT_EQ(scan.lines, 6u);
}

TEST(FilePiecesTest, TextWithoutAHeaderHoldsNothing) {
  const PieceScan scan = Scan("", PieceSettings());
  EXPECT_EQ(scan.headerSize, 0u);
  EXPECT_EQ(scan.rows, 0u);
  EXPECT_EQ(scan.cut, -1);
}

}  // namespace
}  // namespace veltra::tool

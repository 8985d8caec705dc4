// KWB.DAT: the default file, raw key bytes, the number rule and files the
// game never wrote.
#include <gtest/gtest.h>

#include "dialogs/settings.h"
#include "game/cube.h"
#include "tests/support.h"

namespace {

// Checks how the settings travel between the global variables and the bytes of KWB.DAT.
// SettingsFileBytes writes the globals as six lines: three dimensions, the mine percentage, the
// deeper key and the higher key. ParseSettings sets the same globals from bytes, and
// SettingsFileValid tells whether the bytes can be taken as they stand. The globals are shared by
// the tests, so each test gives them values before it writes or parses.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(Settings, DefaultFileBytes) {
  DimX = DimY = DimZ = 10;
  MinePercent = 1;
  KeyDeeper = DefaultKeyDeeper;
  KeyHigher = DefaultKeyHigher;
  EXPECT_EQ(SettingsFileBytes(), Bytes("10\r\n10\r\n10\r\n1\r\n2.\r\n1.\r\n"));
  EXPECT_TRUE(SettingsFileValid(SettingsFileBytes()));
}

TEST(Settings, ExtendedKeysAreStoredRawAndReadBack) {
  DimX = 5;
  DimY = 7;
  DimZ = 3;
  MinePercent = 4;
  KeyDeeper = {0, 80};
  KeyHigher = {0, 59};
  auto bytes = SettingsFileBytes();
  // The length is given because a zero byte would end the literal early: four lines of 3 bytes and
  // two of 4 make 20. The keys' second bytes 80 and 59 appear as 'P' and ';'.
  EXPECT_EQ(bytes, Bytes(std::string("5\r\n7\r\n3\r\n4\r\n\0P\r\n\0;\r\n", 20)));
  // Other values are put in first, so that the ones found afterwards must come from the parsed
  // bytes.
  DimX = DimY = DimZ = 1;
  KeyDeeper = KeyHigher = {'x', '.'};
  ParseSettings(bytes);
  EXPECT_EQ(DimX, 5);
  EXPECT_EQ(DimY, 7);
  EXPECT_EQ(DimZ, 3);
  EXPECT_EQ(MinePercent, 4);
  EXPECT_EQ(KeyDeeper, (KeyPair{0, 80}));
  EXPECT_EQ(KeyHigher, (KeyPair{0, 59}));
}

struct Damaged {
  const char* what;
  std::string bytes;
  int x, y, z, p;
  KeyPair deeper, higher;
  bool valid = false;  // read as it stands: a link to it may be written through
};

TEST(Settings, DamagedFilesGiveSaneValues) {
  const KeyPair d = DefaultKeyDeeper, h = DefaultKeyHigher;
  // One bad number puts all four back to 10, 10, 10 and 1, and so do too few mines: 5 x 5 x 5 at 1
  // percent gives one and is refused, 10 x 10 x 2 gives two and is kept. A bad key falls back
  // alone: the one-byte line loses its k, yet the numbers and the other key {0, 72} stay.
  const Damaged cases[] = {
      {"a blank before the digit", " 7\r\n7\r\n7\r\n2\r\nw.\r\nq.\r\n", 7, 7, 7, 2, {'w', '.'}, {'q', '.'}, true},
      {"a blank after the digit reads 0", "7 \r\n7\r\n7\r\n2\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"a letter after the digit reads 0", "7x\r\n7\r\n7\r\n2\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"a dimension out of range", "11\r\n5\r\n5\r\n2\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"a percentage out of range", "5\r\n5\r\n5\r\n9\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"no mine at all", "3\r\n3\r\n3\r\n1\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"a single mine", "5\r\n5\r\n5\r\n1\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"two mines, the fewest the options allow", "10\r\n10\r\n2\r\n1\r\n2.\r\n1.\r\n", 10, 10, 2, 1, d, h, true},
      {"a dimension of 256 that wraps to 0", "256\r\n5\r\n5\r\n8\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"a negative number", "-5\r\n5\r\n5\r\n8\r\n2.\r\n1.\r\n", 10, 10, 10, 1, d, h},
      {"LF line ends", "4\n5\n6\n3\nd.\nu.\n", 4, 5, 6, 3, {'d', '.'}, {'u', '.'}, true},
      {"cut short", "8\r\n9\r\n", 10, 10, 10, 1, d, h},
      {"cut in the keys", "5\r\n5\r\n5\r\n8\r\nk", 5, 5, 5, 8, d, h},
      {"a key line of one byte", std::string("5\r\n5\r\n5\r\n8\r\nk\r\n\0H\r\n", 19), 5, 5, 5, 8, d, {0, 72}},
      {"punctuation as a key", "5\r\n5\r\n5\r\n8\r\n#.\r\n1.\r\n", 5, 5, 5, 8, d, h},
      {"an unknown extended key", std::string("5\r\n5\r\n5\r\n8\r\n\0\x99\r\n1.\r\n", 19), 5, 5, 5, 8, d, h},
      {"a plain key with another second byte", "5\r\n5\r\n5\r\n8\r\nab\r\n1.\r\n", 5, 5, 5, 8, d, h},
      {"binary bytes", std::string("\xff\xfe\x00\x01\x02\x1a\x1b\x9b", 8), 10, 10, 10, 1, d, h},
      {"an empty file", "", 10, 10, 10, 1, d, h},
      {"the text end mark early", "5\r\n5\x1a\r\n5\r\n8\r\n", 10, 10, 10, 1, d, h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects a dimension of 3 or a percentage of 5, so a number the parser left untouched
    // shows up as a failure.
    DimX = DimY = DimZ = 3;
    MinePercent = 5;
    ParseSettings(Bytes(c.bytes));
    EXPECT_EQ(DimX, c.x);
    EXPECT_EQ(DimY, c.y);
    EXPECT_EQ(DimZ, c.z);
    EXPECT_EQ(MinePercent, c.p);
    EXPECT_EQ(KeyDeeper, c.deeper);
    EXPECT_EQ(KeyHigher, c.higher);
    EXPECT_GE(MineTarget(), 2);
    // Usable values do not make a file valid: the one cut in the keys still gives 5, 5, 5 and 8
    // but counts as invalid.
    EXPECT_EQ(SettingsFileValid(Bytes(c.bytes)), c.valid);
  }
}

TEST(Settings, AcceptableKeys) {
  for (int c = 0; c < 256; c++) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // A plain key carries '.' as its second byte. For c = 0 the pair is {0, '.'}, which must be
    // refused here and again below, where 46 is not among the extended codes.
    EXPECT_EQ(AcceptableLayerKey({uint8_t(c), '.'}), alnum) << c;
    bool ext = (c >= 59 && c <= 69) || c == 72 || c == 75 || c == 77 || c == 80;
    EXPECT_EQ(AcceptableLayerKey({0, uint8_t(c)}), ext) << c;
  }
}

}  // namespace

// KWB.Hai: the default tables, a saved file read back, shifted scores,
// and files the game never wrote.
#include <gtest/gtest.h>

#include <iterator>

#include "game/state.h"
#include "scores/scores.h"
#include "platform/dosfiles.h"

namespace {

// Checks the byte form of the highscore tables in both directions: HighscoreFileBytes writes out
// the global HighscoreNames and HighscoreScores, ParseHighscores fills them again, and
// HighscoreFileValid judges the bytes alone. The arrays outlive a test, so each test sets them
// with DefaultHighscores before relying on them. The helper here builds expected score lines by
// subtracting HighscoreDigitShift from each character, modulo 256.
std::string Shifted(const std::string& digits) {
  std::string s;
  for (char c : digits) s += char(uint8_t(uint8_t(c) - HighscoreDigitShift));
  return s;
}

TEST(HighscoreFile, DefaultFile) {
  DefaultHighscores();
  auto bytes = HighscoreFileBytes();
  auto lines = dosfiles::SplitTextLines(bytes);
  // 8 tables of 6 entries, each a name line and a score line, make 96 lines.
  ASSERT_EQ(lines.size(), 96u);
  for (size_t i = 0; i < 96; i += 2) {
    EXPECT_EQ(lines[i], "3D-Chef...");
    // Scores fall from 6 to 1 within a table: i = 10 gives 6 - 5 = 1, and i = 12 starts the next
    // table at 6 again.
    EXPECT_EQ(lines[i + 1], Shifted(std::to_string(6 - int(i / 2) % 6)));
  }
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.substr(0, 12), "3D-Chef...\r\n");
  // A default entry is a 10-character name and one score digit, each with CR LF: 12 + 3 bytes, 48
  // times, 720 in all.
  EXPECT_EQ(text.size(), 48u * (12 + 3));
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_TRUE(HighscoreFileValid(bytes));
}

// Scores that hold every digit and the minus, written and read back: each
// shifted score stays one whole line of the file, none cut by a line end
// or the text end mark among its shifted characters.
TEST(HighscoreFile, ShiftKeepsEveryScoreCharacterOffTheLineEnds) {
  // Twelve values fill the 48 places four times over. The lowest int32_t is written as a
  // difference because 2147483648 does not fit a 32-bit int.
  const int32_t scores[] = {1234567890, -987654321, 0, -5, 10, 13, 26, 2147483647, -2147483647 - 1, 50000, -1, 406};
  DefaultHighscores();
  int n = 0;
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) HighscoreScores[p][j] = scores[n++ % std::size(scores)];
  auto bytes = HighscoreFileBytes();
  auto lines = dosfiles::SplitTextLines(bytes);
  ASSERT_EQ(lines.size(), 96u);
  n = 0;
  // n counts entries across the tables: table 2, position 1 has n = 6, so its score is at line
  // index 13.
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++, n++)
      EXPECT_EQ(lines[size_t(2 * n + 1)], Shifted(std::to_string(HighscoreScores[p][j]))) << p << "/" << j;
  // Overwrites the test values, so that the check below sees what ParseHighscores took from the
  // bytes and not leftovers.
  DefaultHighscores();
  ParseHighscores(bytes);
  n = 0;
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) EXPECT_EQ(HighscoreScores[p][j], scores[n++ % std::size(scores)]) << p << "/" << j;
}

TEST(HighscoreFile, SavedFileReadsBackTheSame) {
  DefaultHighscores();
  // Padded to 10 characters: the comparison at the end also asks that trailing blanks and a byte
  // above 127 survive.
  HighscoreNames[3][1] = "J\x81rgen    ";
  HighscoreScores[3][1] = 49876;
  HighscoreNames[8][6] = "Neg       ";
  HighscoreScores[8][6] = -1234;
  HighscoreScores[1][2] = 2147483647;
  HighscoreScores[1][3] = -2147483647 - 1;
  auto bytes = HighscoreFileBytes();
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find(Shifted("-1234") + "\r\n"), std::string::npos);
  std::string names[9][7];
  int32_t scores[9][7];
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      names[p][j] = HighscoreNames[p][j];
      scores[p][j] = HighscoreScores[p][j];
    }
  DefaultHighscores();
  ParseHighscores(bytes);
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      EXPECT_EQ(HighscoreNames[p][j], names[p][j]);
      EXPECT_EQ(HighscoreScores[p][j], scores[p][j]);
    }
}

TEST(HighscoreFile, FilesTheGameNeverWrote) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string name11;  // table 1, position 1
    int32_t score11;
    std::string name86;  // table 8, position 6
    int32_t score86;
    bool valid = false;  // reads as a KWB.Hai: a link to it may be written through
  };
  std::string full;
  // Entry 0 takes 7 + 3 = 10 bytes, so full.substr(10) below drops exactly that entry and another
  // can take its place. Entry 47 lands in table 8, position 6, with score 470.
  for (int i = 0; i < 48; i++) full += "Name" + std::to_string(i) + "\r\n" + Shifted(std::to_string(i * 10)) + "\r\n";
  std::string system;  // the lines of a system's file, more than 96 of them
  for (int i = 0; i < 120; i++) system += "user" + std::to_string(i) + ":x:" + std::to_string(1000 + i) + ":100::/home:/bin/sh\n";
  // Strings with control bytes or a zero byte carry an explicit length where a plain literal would
  // end early. In the binary case the name stops before the 0x1a byte, the text end mark.
  const Case cases[] = {
      {"an empty file", "", "", 0, "", 0},
      {"fewer than 96 lines", "Anna\r\n" + Shifted("77") + "\r\n", "Anna", 77, "", 0},
      {"an overlong name", "ABCDEFGHIJKLMNOP\r\n" + Shifted("5") + "\r\n", "ABCDEFGHIJ", 5, "", 0},
      {"a score that is no number", "Bert\r\nxyz\r\n", "Bert", 0, "", 0},
      {"a number beyond 32 bits", "Carl\r\n" + Shifted("99999999999") + "\r\n", "Carl", 0, "", 0},
      {"control bytes in a name", std::string("D\x07\x08x\r\n", 6) + Shifted("1") + "\r\n", "D  x", 1, "", 0},
      {"LF line ends", "Eve\n" + Shifted("12") + "\n", "Eve", 12, "", 0},
      {"a whole file", full, "Name0", 0, "Name47", 470, true},
      {"a whole file and more", full + "extra\r\n", "Name0", 0, "Name47", 470, true},
      {"a negative score", "Fritz\r\n" + Shifted("-3") + "\r\n" + full.substr(10), "Fritz", -3, "Name47", 470, true},
      {"a score line empty", "Gert\r\n\r\n" + full.substr(10), "Gert", 0, "Name47", 470},
      {"another kind of file", system, "user0:x:10", 0, "user94:x:1", 0},
      {"binary bytes", std::string("\xff\x00\x01\x9b\x1a more", 10), "\xff  \x9b", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from filled tables shows that places the file does not reach become empty names and
    // zero scores instead of keeping the defaults.
    DefaultHighscores();
    ParseHighscores(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(HighscoreNames[1][1], c.name11);
    EXPECT_EQ(HighscoreScores[1][1], c.score11);
    EXPECT_EQ(HighscoreNames[8][6], c.name86);
    EXPECT_EQ(HighscoreScores[8][6], c.score86);
    // Stricter than parsing: the case with one empty score line loads with a 0 there, yet does not
    // count as valid.
    EXPECT_EQ(HighscoreFileValid(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())), c.valid);
    for (int p = 1; p <= 8; p++)
      for (int j = 1; j <= 6; j++) {
        EXPECT_LE(HighscoreNames[p][j].size(), 10u);
        // Read as unsigned char, since 0xff in a signed char would be -1 and fail the comparison.
        for (unsigned char ch : HighscoreNames[p][j]) EXPECT_GE(ch, 32);
      }
  }
}

}  // namespace

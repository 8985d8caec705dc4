// The text console: colours with blinking, cursor placement, the line
// input, and keys as the BIOS key buffer delivers them.
#include <gtest/gtest.h>

#include "game/services.h"
#include "platform/console.h"
#include "platform/core.h"

using namespace console;

namespace {

uint8_t CellChar(int col, int row) { return TextScreenData()[2 * ((row - 1) * 80 + col - 1)]; }
uint8_t CellAttr(int col, int row) { return TextScreenData()[2 * ((row - 1) * 80 + col - 1) + 1]; }

// Keys as the headless runner's script types them: all at once, past the
// BIOS's buffer.
void Type(const std::string& keys) { core::Keys.insert(core::Keys.end(), keys.begin(), keys.end()); }

TEST(Console, TextColourSetsForegroundAndTheBlinkBit) {
  ClrScr();
  TextColor(10 + Blink);
  Write("T");
  EXPECT_EQ(CellAttr(1, 1), 0x8A);
  TextColor(12);
  Write("x");
  EXPECT_EQ(CellAttr(2, 1), 0x0C);
  EXPECT_EQ(CellChar(2, 1), 'x');
}

TEST(Console, GotoXYPlacesTheCursorAndIgnoresPlacesOffTheScreen) {
  ClrScr();
  GotoXY(80, 25);
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 25);
  GotoXY(81, 1);
  GotoXY(0, 5);
  GotoXY(5, 26);
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 25);
  GotoXY(31, 3);
  Write("ab");
  EXPECT_EQ(CellChar(31, 3), 'a');
  EXPECT_EQ(CellChar(32, 3), 'b');
  WriteInt(-42, 6);
  EXPECT_EQ(CellChar(34, 3), ' ');
  EXPECT_EQ(CellChar(36, 3), '-');
  EXPECT_EQ(CellChar(38, 3), '2');
}

TEST(Console, LineInputEditsAndEndsWithEnter) {
  struct Case {
    std::string keys, result;
  };
  const Case cases[] = {
      {"Hans\r", "Hans"},
      {"Hanz\bs\r", "Hans"},
      {"\b\bA\r", "A"},
      {"wrong\x1bRight\r", "Right"},
      {std::string("a\0\x48" "b\r", 5), "ab"},  // an extended key is ignored
      {"\x01x\r", "x"},                         // a control key is ignored
      {"\x84\x94\x81\xe1\r", "\x84\x94\x81\xe1"},
  };
  for (const auto& c : cases) {
    ClrScr();
    Type(c.keys);
    EXPECT_EQ(ReadLine(), c.result);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TextScreenData()), 1),
              c.result.empty() ? " " : c.result.substr(0, 1));
  }
}

TEST(Console, LineInputTakesAtMost126Characters) {
  ClrScr();
  Type(std::string(130, 'q') + "\r");
  EXPECT_EQ(ReadLine(), std::string(126, 'q'));
  EXPECT_EQ(CellChar(46, 2), 'q');  // echoed 126: rows 1 and 2 up to column 46
  EXPECT_EQ(CellChar(47, 2), ' ');
}

TEST(Keys, ExtendedKeysComeAsZeroAndScanCode) {
  core::Keys.clear();
  core::PushExtendedKey(80);
  KeyPair k = ReadKeyPair();
  EXPECT_EQ(k, (KeyPair{0, 80}));
  core::PushKey('2');
  EXPECT_EQ(ReadKeyPair(), (KeyPair{'2', '.'}));
  core::PushKey('1');
  core::PushKey('2');  // typed faster than the program reads: one pair
  EXPECT_EQ(ReadKeyPair(), (KeyPair{'1', '2'}));
}

// Keys typed faster than the program reads fill the buffer, 15 keys as the
// BIOS kept them (an extended key is one); the rest are lost.
TEST(Keys, AFullBufferLosesTheKeysTypedIntoIt) {
  core::Keys.clear();
  for (int i = 0; i < 20; i++) core::PushKey(uint8_t('a' + i));
  std::string read;
  while (KeyPressed()) read += char(console::ReadKey());
  EXPECT_EQ(read, "abcdefghijklmno");
  core::PushKey('x');
  for (int i = 0; i < 20; i++) core::PushExtendedKey(uint8_t(59 + i));
  EXPECT_EQ(core::Keys.size(), 1u + 2 * 14);
  EXPECT_EQ(core::Keys.back(), 59 + 13);
  EXPECT_EQ(core::KeyRoom(), 0u);
  core::Keys.clear();
}

TEST(Keys, FlushKeysKeepsTheLastDiscardedKey) {
  core::Keys.clear();
  LastKey = {'x', 'y'};
  FlushKeys();
  EXPECT_EQ(LastKey, (KeyPair{'x', 'y'}));
  core::PushKey(27);
  core::PushKey('a');
  FlushKeys();
  EXPECT_EQ(LastKey.first, 'a');
  EXPECT_FALSE(KeyPressed());
}

TEST(Console, CursorShapes) {
  HideTextCursor();
  EXPECT_EQ(CursorShape(), 0x2000);
  ShowTextCursor();
  EXPECT_EQ(CursorShape(), 0x0607);
}

}  // namespace

// The cursor, the mine and the crossed-out mine, pixel for pixel, and the
// intro's wipe in-process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <filesystem>

#include "game/services.h"
#include "intro/intro.h"
#include "platform/core.h"
#include "platform/headless/headless.h"
#include "platform/timing.h"
#include "tests/support.h"

namespace {

// Nine rows of 13 characters, top row first: the mine expected in MineImage, and the base from
// which the crossed-out one is derived.
const char* const Mine[9] = {"WW..WWWWW..WW", "..WWBBBBBWW..", "...WBWBWBW...", "...WBBBBBW...", "....WBBBW....",
                             "...WWBWBWW...", "..W.WBBBW.W..", "WW..WBBBW..WW", ".W...WWW...W."};

// W gives 111, B gives 112, and any other character, here the dot, gives 2, the value both mine
// images hold where nothing is drawn.
int Colour(char c) { return c == 'W' ? 111 : c == 'B' ? 112 : 2; }

TEST(Sprites, TheThreeImagesPixelForPixel) {
  support::StartGraphics();
  BuildSprites();
  // An image starts with its width and height, each 16 bits with the low byte first, and its
  // pixels follow row by row from byte 4. In the 13 by 9 mine, column 5 of row 2 is byte 4 + 2 *
  // 13 + 5 = 35.
  auto size = [](const uint8_t* img, int& w, int& h) {
    w = img[0] | img[1] << 8;
    h = img[2] | img[3] << 8;
  };
  int w, h;
  size(CursorImage, w, h);
  ASSERT_EQ(w, 11);
  ASSERT_EQ(h, 7);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 11; x++) EXPECT_EQ(CursorImage[4 + y * 11 + x], (x == 5 || y == 3) ? 111 : 0) << x << "," << y;
  size(MineImage, w, h);
  ASSERT_EQ(w, 13);
  ASSERT_EQ(h, 9);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 13; x++) EXPECT_EQ(MineImage[4 + y * 13 + x], Colour(Mine[y][x])) << x << "," << y;
  // Crossed: outer columns and two pixels of row 7 cleared, both diagonals.
  std::vector<int> crossed(13 * 9);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 13; x++) {
      int c = Colour(Mine[y][x]);
      if (x < 3 || x > 9 || (y == 6 && (x == 3 || x == 9))) c = 2;
      crossed[size_t(y * 13 + x)] = c;
    }
  // The two diagonals are drawn with the game's own Line on a cleared screen and read back, so the
  // expected cross has the same stair steps as that routine makes. Clearing first ensures that 106
  // marks only line pixels.
  std::memset(graph::ScreenMemory(), 0, graph::ScreenBytes);
  graph::SetColor(106);
  graph::Line(0, 0, 12, 8);
  graph::Line(0, 8, 12, 0);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 13; x++)
      if (support::Pixel(x, y) == 106) crossed[size_t(y * 13 + x)] = 106;
  for (int i = 0; i < 13 * 9; i++) EXPECT_EQ(CrossedMineImage[4 + i], crossed[size_t(i)]) << i;
  // The work box is left in the background colour.
  BuildSprites();
  for (int y = 10; y <= 30; y++)
    for (int x = 10; x <= 40; x++) ASSERT_EQ(support::Pixel(x, y), 255);
}

TEST(Sprites, TheCursorDrawnTwiceLeavesTheScreenAsItWas) {
  support::StartGraphics();
  BuildSprites();
  // As 13 is odd, the pattern repeats only after 256 bytes, and neighbours in a row and in a
  // column differ, so a pixel put back in the wrong place shows up.
  for (int i = 0; i < graph::ScreenBytes; i++) graph::ScreenMemory()[i] = uint8_t(i * 13);
  std::vector<uint8_t> before(graph::ScreenMemory(), graph::ScreenMemory() + graph::ScreenBytes);
  // Positions count from 1, so (6, 4) has its centre at pixel (5, 3) and covers columns 0 to 10
  // and rows 0 to 6. The four corner positions keep the whole cursor on the screen.
  for (auto [x, y] : {std::pair{6, 4}, std::pair{314, 196}, std::pair{6, 196}, std::pair{314, 4}, std::pair{159, 99}}) {
    DrawCursor(x, y);
    EXPECT_EQ(support::Pixel(x - 1, y - 1), before[size_t((y - 1) * 320 + x - 1)] ^ 111);  // the centre
    EXPECT_EQ(support::Pixel(x - 6, y - 1), before[size_t((y - 1) * 320 + x - 6)] ^ 111);  // whole arm on screen
    EXPECT_EQ(support::Pixel(x + 4, y - 1), before[size_t((y - 1) * 320 + x + 4)] ^ 111);
    DrawCursor(x, y);
    // XOR with the same image twice cancels out, and comparing the whole screen also catches
    // writes outside the cursor.
    EXPECT_EQ(std::vector<uint8_t>(graph::ScreenMemory(), graph::ScreenMemory() + graph::ScreenBytes), before);
  }
}

TEST(IntroWipe, LeavesTheInsideInBackgroundAndTheBorderAsThePictureHadIt) {
  auto dir = support::Folder("intro-wipe");
  // ShowIntro takes no path, so the process moves into the test's folder, and it stays there after
  // the test.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  auto pic = support::ReadBytes(dir / "KWB.PIC");
  support::StartGraphics();
  core::SetButtons(1);  // a left click ends the wait at once
  uint64_t frames = headless::FramesPresented(), t0 = timing::NowMicros();
  ShowIntro();
  uint64_t took = timing::NowMicros() - t0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      // The wipe leaves a frame 7 pixels wide on each side: columns 0 to 6 and 313 to 319, rows 0
      // to 6 and 193 to 199.
      bool inside = x >= 7 && x <= 312 && y >= 7 && y <= 192;
      ASSERT_EQ(support::Pixel(x, y), inside ? 255 : pic[size_t(y * 320 + x)]) << x << "," << y;
    }
  EXPECT_GT(headless::FramesPresented() - frames, 25u);  // seen as an animation
  EXPECT_GT(took, 400000u);
  EXPECT_LT(took, 1500000u);
}

}  // namespace

// Turning the cube: every view keeps its fixed relation to the configured
// cube, and a new game starts in view 1.
#include <gtest/gtest.h>

#include <random>

#include "display/display.h"
#include "game/cube.h"
#include "game/state.h"
#include "music/melody.h"
#include "dialogs/settings.h"
#include "tests/game_support.h"

namespace {

// The configured stone shown at (x, y, z) of view v, for X0, Y0, Z0.
std::array<int, 3> Configured(int v, int x, int y, int z, int X0, int Y0, int Z0) {
  (void)X0;
  (void)Y0;
  // Rows of view 2 count from the back layer forwards: with Z0 = 2, view position (3, 1, 5) is
  // configured stone (3, 5, 2).
  if (v == 2) return {x, z, Z0 + 1 - y};
  // Depth in view 3 runs against the configured x: with X0 = 4, layer 1 shows x = 4 and layer 4
  // shows x = 1.
  if (v == 3) return {X0 + 1 - z, y, x};
  return {x, y, z};
}

// Neighbours along x, y and z differ by 7, 3 and 11 modulo 55, so a swapped or mirrored axis shows
// up. Values can still repeat: (3, 1, 1) and (1, 2, 2) both give 35.
void DistinctField(int X, int Y, int Z) {
  gamesupport::Field(X, Y, Z, {});
  for (int z = 1; z <= Z; z++)
    for (int y = 1; y <= Y; y++)
      for (int x = 1; x <= X; x++) {
        Cube[CubeIndex(x, y, z)] = uint8_t((x * 7 + y * 3 + z * 11) % 55);
        Marks[MarkIndex(x, y, z)] = uint8_t((x + y + z) % 3 == 0);
      }
}

class ViewAxis_ : public ::testing::Test {
 protected:
  void SetUp() override {
    gamesupport::Screen();
    FillSandTables();
    MelodyInit();
  }
};

TEST_F(ViewAxis_, ChangesAndBackGiveTheSameCubeByteForByte) {
  // Each sequence ends in view 1, and some pass directly between views 2 and 3. The comparison
  // covers the whole arrays, cells outside the field included.
  const std::vector<std::vector<int>> sequences = {{2, 1}, {3, 1}, {3, 2, 1}, {2, 3, 1}, {2, 3, 2, 1}};
  for (const auto& seq : sequences) {
    DistinctField(4, 7, 2);
    std::vector<uint8_t> cube(Cube, Cube + 1728), marks(Marks, Marks + 1000);
    for (int a : seq) ChangeViewAxis(a);
    EXPECT_EQ(std::vector<uint8_t>(Cube, Cube + 1728), cube);
    EXPECT_EQ(std::vector<uint8_t>(Marks, Marks + 1000), marks);
    EXPECT_EQ(DimX, 4);
    EXPECT_EQ(DimY, 7);
    EXPECT_EQ(DimZ, 2);
  }
}

TEST_F(ViewAxis_, ViewTwoOfFourBySevenByTwo) {
  DistinctField(4, 7, 2);
  // Taken before the turn, so it can be indexed with view 1 coordinates afterwards.
  std::vector<uint8_t> configured(Cube, Cube + 1728);
  ChangeViewAxis(2);
  EXPECT_EQ(DimX, 4);
  EXPECT_EQ(DimY, 2);
  EXPECT_EQ(DimZ, 7);
  // The first row of a view-2 layer is the back layer (z = 2) of the cube.
  for (int k = 1; k <= 7; k++)
    for (int x = 1; x <= 4; x++) {
      EXPECT_EQ(Cube[CubeIndex(x, 1, k)], configured[size_t(CubeIndex(x, k, 2))]);
      EXPECT_EQ(Cube[CubeIndex(x, 2, k)], configured[size_t(CubeIndex(x, k, 1))]);
    }
  // The field shows 4 x 2 stones: the rest of the grid is background.
  EXPECT_EQ(support::Pixel(layout::StoneBox(1, 3).x1, layout::StoneBox(1, 3).y1), 255);
  EXPECT_NE(support::Pixel(layout::StoneBox(4, 2).x1, layout::StoneBox(4, 2).y1), 255);
}

TEST_F(ViewAxis_, CurrentLayerIsClampedToTheNewNumberOfLayers) {
  DistinctField(10, 10, 3);
  CurrentLayer = 3;
  ChangeViewAxis(2);  // 10 layers now
  EXPECT_EQ(CurrentLayer, 3);
  // Layer 9 exists only while the depth is 10; the turn back leaves 3 layers, so the number must
  // drop to 3.
  CurrentLayer = 9;
  ChangeViewAxis(1);  // back to 3 layers
  EXPECT_EQ(CurrentLayer, 3);
}

TEST_F(ViewAxis_, StonesStayOnTheirCubePositionsUnderAnySequence) {
  // The fixed seed gives the same sizes and turns on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; round++) {
    int X0 = int(rng() % 10) + 1, Y0 = int(rng() % 10) + 1, Z0 = int(rng() % 10) + 1;
    DistinctField(X0, Y0, Z0);
    // These copies stay the reference for all eight turns, so an error carried from one turn to
    // the next is caught too.
    std::vector<uint8_t> cube(Cube, Cube + 1728), marks(Marks, Marks + 1000);
    for (int step = 0; step < 8; step++) {
      int next;
      // Drawn again until it differs from the current view, so every step really turns the cube.
      do next = int(rng() % 3) + 1;
      while (next == ViewAxis);
      ChangeViewAxis(next);
      for (int z = 1; z <= DimZ; z++)
        for (int y = 1; y <= DimY; y++)
          for (int x = 1; x <= DimX; x++) {
            auto c = Configured(ViewAxis, x, y, z, X0, Y0, Z0);
            ASSERT_EQ(Cube[CubeIndex(x, y, z)], cube[size_t(CubeIndex(c[0], c[1], c[2]))]);
            ASSERT_EQ(Marks[MarkIndex(x, y, z)], marks[size_t(MarkIndex(c[0], c[1], c[2]))]);
          }
      // The cube is 12 x 12 x 12 with x running fastest: i = 171 is (3, 2, 1). Cells beyond the
      // current dimensions must be 0, or stones of a formerly longer axis were left behind.
      for (int i = 0; i < 1728; i++) {
        int x = i % 12, y = (i / 12) % 12, z = i / 144;
        if (!x || !y || !z || x > DimX || y > DimY || z > DimZ) {
          ASSERT_EQ(Cube[i], 0);
        }
      }
    }
  }
}

TEST_F(ViewAxis_, NewGameStartsInViewOneWithTheConfiguredDimensions) {
  for (int view : {2, 3}) {
    DistinctField(4, 7, 2);
    MinePercent = 8;
    ChangeViewAxis(view);
    // Set to values a new game must not keep, so that the reset is visible.
    MarkCount = 3;
    ClockRunning = true;
    NewGame();
    EXPECT_EQ(ViewAxis, 1);
    EXPECT_EQ(DimX, 4);
    EXPECT_EQ(DimY, 7);
    EXPECT_EQ(DimZ, 2);
    EXPECT_EQ(MarkCount, 0);
    EXPECT_FALSE(ClockRunning);
    EXPECT_EQ(CurrentLayer, 1);
    int mines = 0;
    for (uint8_t c : Cube) mines += c == MineCell;
    EXPECT_EQ(mines, MineTarget());
    // The selection frame is on button 1 alone.
    EXPECT_EQ(support::Pixel(8, 154), 103);
    EXPECT_NE(support::Pixel(76, 154), 103);
    EXPECT_NE(support::Pixel(144, 154), 103);
  }
}

}  // namespace

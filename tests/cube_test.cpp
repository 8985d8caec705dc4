// The cube model: mine placement, neighbour counts, the win tests, and
// uncovering with the three-dimensional flood.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <random>
#include <set>

#include "display/display.h"
#include "game/cube.h"
#include "platform/machine.h"
#include "platform/timing.h"
#include "tests/game_support.h"

using gamesupport::Field;

namespace {

int CountMines() {
  int n = 0;
  for (uint8_t c : Cube) n += c == MineCell;
  return n;
}

// The counts worked out the other way round: every mine adds one to each
// stone of the play range around it.
void ExpectCountsRight() {
  int expected[12][12][12] = {};
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (int x = 1; x <= DimX; x++) {
        if (Cube[CubeIndex(x, y, z)] != MineCell) continue;
        for (int k = std::max(1, z - 1); k <= std::min<int>(DimZ, z + 1); k++)
          for (int j = std::max(1, y - 1); j <= std::min<int>(DimY, y + 1); j++)
            for (int i = std::max(1, x - 1); i <= std::min<int>(DimX, x + 1); i++) expected[k][j][i]++;
      }
  for (int z = 0; z <= 11; z++)
    for (int y = 0; y <= 11; y++)
      for (int x = 0; x <= 11; x++) {
        uint8_t c = Cube[CubeIndex(x, y, z)];
        bool inside = x >= 1 && x <= DimX && y >= 1 && y <= DimY && z >= 1 && z <= DimZ;
        if (!inside) {
          ASSERT_EQ(c, 0) << x << "," << y << "," << z;
          continue;
        }
        if (c == MineCell) continue;
        ASSERT_EQ(c, expected[z][y][x]) << x << "," << y << "," << z;
      }
}

TEST(PlaceMines, PlacesExactlyTheTargetWithRightCounts) {
  struct Case {
    int x, y, z, p, mines;
  };
  const Case cases[] = {{10, 10, 10, 1, 10}, {10, 10, 10, 8, 80}, {3, 3, 3, 1, 0},
                        {5, 5, 1, 8, 2},     {7, 3, 9, 5, 9},     {10, 10, 2, 1, 2}};
  for (const auto& c : cases) {
    DimX = uint8_t(c.x);
    DimY = uint8_t(c.y);
    DimZ = uint8_t(c.z);
    MinePercent = int16_t(c.p);
    EXPECT_EQ(MineTarget(), c.mines);
    PlaceMines();
    EXPECT_EQ(CountMines(), c.mines);
    ExpectCountsRight();
  }
}

// Every stone of the field is a mine about equally often, over fields
// each seeded anew from the clock. The three coordinates of a mine are
// drawn one after another, so a generator whose draws hang together
// (the low bits of a linear congruential one, which cycle through a
// power of two) leaves most stones of a 4 x 4 x 4 cube never a mine.
TEST(PlaceMines, EveryStoneIsAMineAboutEquallyOften) {
  struct Case {
    int x, y, z, p;
  };
  const Case cases[] = {{4, 5, 5, 8}, {4, 4, 4, 4}, {2, 8, 4, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " x " << c.y << " x " << c.z << " at " << c.p << " %");
    DimX = uint8_t(c.x);
    DimY = uint8_t(c.y);
    DimZ = uint8_t(c.z);
    MinePercent = int16_t(c.p);
    std::vector<int> hits(1728, 0);
    const int fields = 4000;
    for (int f = 0; f < fields; f++) {
      timing::Delay(17);  // each field is seeded anew from the clock
      PlaceMines();
      for (int i = 0; i < 1728; i++) hits[size_t(i)] += Cube[i] == MineCell;
    }
    double expected = double(fields) * MineTarget() / (c.x * c.y * c.z);
    int off = 0;
    for (int z = 1; z <= c.z; z++)
      for (int y = 1; y <= c.y; y++)
        for (int x = 1; x <= c.x; x++) {
          int h = hits[size_t(CubeIndex(x, y, z))];
          if (std::fabs(h - expected) > 5 * std::sqrt(expected) && off++ < 5)
            ADD_FAILURE() << "stone " << x << "," << y << "," << z << " a mine " << h << " times, not about " << expected;
        }
    EXPECT_EQ(off, 0) << "stones a mine too often or too rarely";
  }
}

TEST(CubeModel, CornerStonesCountOnlyNeighboursInsideTheCube) {
  // Field() counts with the game's own step; the figures here are by hand.
  Field(3, 3, 3, {{2, 2, 2}, {1, 1, 2}});
  EXPECT_EQ(Cube[CubeIndex(1, 1, 1)], 2);
  EXPECT_EQ(Cube[CubeIndex(3, 3, 3)], 1);
  EXPECT_EQ(Cube[CubeIndex(3, 1, 1)], 1);  // (1, 1, 2) is two columns away
  EXPECT_EQ(Cube[CubeIndex(2, 1, 3)], 2);
  // A mine at the far corner of the largest cube; the stones beyond the
  // play range keep 0, so the count of (10, 10, 9) sees no cell past 10.
  Field(10, 10, 10, {{10, 10, 10}, {1, 1, 1}});
  EXPECT_EQ(Cube[CubeIndex(9, 9, 9)], 1);
  EXPECT_EQ(Cube[CubeIndex(10, 10, 9)], 1);
  EXPECT_EQ(Cube[CubeIndex(2, 2, 2)], 1);
  EXPECT_EQ(Cube[CubeIndex(5, 5, 5)], 0);
  for (int i : {CubeIndex(11, 11, 11), CubeIndex(0, 0, 0), CubeIndex(11, 10, 10), CubeIndex(10, 10, 11)})
    EXPECT_EQ(Cube[i], 0) << i;
  // A smaller play range inside the array: the stones just outside it
  // stay 0 even next to a mine.
  Field(4, 3, 2, {{4, 3, 2}});
  EXPECT_EQ(Cube[CubeIndex(3, 2, 1)], 1);
  EXPECT_EQ(Cube[CubeIndex(5, 3, 2)], 0);
  EXPECT_EQ(Cube[CubeIndex(4, 4, 2)], 0);
  EXPECT_EQ(Cube[CubeIndex(4, 3, 3)], 0);
}

TEST(CubeModel, WinTests) {
  Field(3, 3, 1, {{1, 1, 1}, {3, 3, 1}});
  EXPECT_TRUE(AllMarksOnMines());  // nothing marked
  Marks[MarkIndex(1, 1, 1)] = 1;
  EXPECT_TRUE(AllMarksOnMines());
  Marks[MarkIndex(2, 2, 1)] = 1;
  EXPECT_FALSE(AllMarksOnMines());
  EXPECT_FALSE(NoCoveredSafeStone());
  for (int y = 1; y <= 3; y++)
    for (int x = 1; x <= 3; x++)
      if (Cube[CubeIndex(x, y, 1)] < MineCell) Cube[CubeIndex(x, y, 1)] += UncoveredOffset;
  EXPECT_TRUE(NoCoveredSafeStone());
}

TEST(CubeModel, MineTargetIn16BitArithmetic) {
  DimX = DimY = DimZ = 10;
  MinePercent = 8;
  EXPECT_EQ(MineTarget(), 80);
  struct Case {
    int x, y, z, percent, mines;
  };
  const Case cases[] = {
      {10, 10, 10, 1, 10}, {5, 5, 1, 8, 2}, {7, 3, 9, 5, 9}, {3, 3, 3, 1, 0},
      {10, 10, 10, 32, 320},   // 32,000 still fits
      {10, 10, 10, 33, -325},  // 33,000 wraps to -32,536; the quotient is truncated towards 0
      {20, 20, 20, 5, -255},   // 40,000 wraps to -25,536
      {10, 10, 10, 66, 4},     // 66,000 wraps past the sign to 464
  };
  for (const auto& c : cases)
    EXPECT_EQ(MineTargetFor(c.x, c.y, c.z, c.percent), c.mines) << c.x << "x" << c.y << "x" << c.z << " " << c.percent;
}

// An independent breadth-first reference: the region of empty unmarked
// stones joined through any of the 26 directions, with the unmarked
// covered stones around it.
std::set<int> ReferenceFlood(int sx, int sy, int sz) {
  std::set<int> open, seen;
  std::deque<std::array<int, 3>> queue = {{sx, sy, sz}};
  seen.insert(CubeIndex(sx, sy, sz));
  open.insert(CubeIndex(sx, sy, sz));
  while (!queue.empty()) {
    auto [x, y, z] = queue.front();
    queue.pop_front();
    for (int dz = -1; dz <= 1; dz++)
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          int nx = x + dx, ny = y + dy, nz = z + dz;
          if (nx < 1 || nx > DimX || ny < 1 || ny > DimY || nz < 1 || nz > DimZ) continue;
          if (Marks[MarkIndex(nx, ny, nz)]) continue;
          uint8_t v = Cube[CubeIndex(nx, ny, nz)];
          if (v >= UncoveredOffset) continue;
          open.insert(CubeIndex(nx, ny, nz));
          if (v == 0 && !seen.count(CubeIndex(nx, ny, nz))) {
            seen.insert(CubeIndex(nx, ny, nz));
            queue.push_back({nx, ny, nz});
          }
        }
  }
  return open;
}

std::set<int> Uncovered() {
  std::set<int> s;
  for (int i = 0; i < 1728; i++)
    if (Cube[i] >= UncoveredOffset) s.insert(i);
  return s;
}

struct FloodCase {
  const char* name;
  int x, y, z;
  std::vector<std::array<int, 3>> mines, marks;
  int clickX, clickY, layer;
};

TEST(Flood, MatchesTheBreadthFirstReference) {
  gamesupport::Screen();
  const FloodCase cases[] = {
      {"empty cube floods everything", 4, 4, 4, {}, {}, 2, 2, 1},
      {"empty stone whose empty neighbours are marked", 5, 5, 1, {{5, 5, 1}},
       {{1, 2, 1}, {2, 1, 1}, {2, 2, 1}}, 1, 1, 1},
      {"marked numbered stone stays covered", 6, 6, 2, {{6, 6, 2}}, {{5, 5, 2}}, 1, 1, 1},
      {"edge of the play range", 10, 10, 10, {{5, 5, 5}, {9, 1, 1}}, {}, 10, 10, 10},
      {"several layers by one click", 3, 3, 10, {{2, 2, 10}}, {}, 1, 1, 1},
      {"smaller field leaves cells beyond it", 7, 3, 5, {{7, 3, 5}}, {}, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Field(c.x, c.y, c.z, c.mines);
    for (auto m : c.marks) Marks[MarkIndex(m[0], m[1], m[2])] = 1;
    CurrentLayer = uint8_t(c.layer);
    std::vector<uint8_t> marksBefore(Marks, Marks + 1000);
    ASSERT_EQ(Cube[CubeIndex(c.clickX, c.clickY, c.layer)], 0);
    auto expected = ReferenceFlood(c.clickX, c.clickY, c.layer);
    UncoverStone(c.clickX, c.clickY);
    EXPECT_EQ(Uncovered(), expected);
    EXPECT_EQ(std::vector<uint8_t>(Marks, Marks + 1000), marksBefore);
    for (int i = 0; i < 1728; i++) {
      int x = i % 12, y = (i / 12) % 12, z = i / 144;
      if (x > c.x || y > c.y || z > c.z || !x || !y || !z) {
        EXPECT_EQ(Cube[i], 0);
      }
    }
    for (auto m : c.marks) EXPECT_LT(Cube[CubeIndex(m[0], m[1], m[2])], UncoveredOffset);
  }
}

TEST(Flood, NumberedAndUncoveredStonesAlone) {
  gamesupport::Screen();
  Field(4, 4, 1, {{1, 1, 1}});
  UncoverStone(2, 2);
  EXPECT_EQ(Cube[CubeIndex(2, 2, 1)], UncoveredOffset + 1);
  EXPECT_EQ(Uncovered().size(), 1u);
  std::vector<uint8_t> screen(graph::ScreenMemory(), graph::ScreenMemory() + 64000);
  UncoverStone(2, 2);  // already uncovered: nothing changes, nothing drawn
  EXPECT_EQ(Cube[CubeIndex(2, 2, 1)], UncoveredOffset + 1);
  EXPECT_EQ(std::vector<uint8_t>(graph::ScreenMemory(), graph::ScreenMemory() + 64000), screen);
}

TEST(Flood, AnEmptyLargestFieldOpensWholeFromAnyStone) {
  gamesupport::Screen();
  for (auto [x, y, z] : {std::array{1, 1, 1}, std::array{5, 5, 5}, std::array{10, 1, 10}, std::array{3, 8, 6}}) {
    Field(10, 10, 10, {});
    CurrentLayer = uint8_t(z);
    UncoverStone(x, y);
    EXPECT_EQ(Uncovered().size(), 1000u);
    for (int i = 0; i < 1728; i++) EXPECT_LE(Cube[i], UncoveredOffset);
  }
}

TEST(Flood, RandomFieldsOpenAsTheReferenceDoes) {
  gamesupport::Screen();
  std::mt19937 rng(2026);
  for (int round = 0; round < 60; round++) {
    int X = int(rng() % 10) + 1, Y = int(rng() % 10) + 1, Z = int(rng() % 10) + 1;
    std::vector<std::array<int, 3>> mines, marks;
    for (int z = 1; z <= Z; z++)
      for (int y = 1; y <= Y; y++)
        for (int x = 1; x <= X; x++) {
          if (rng() % 100 < 4) mines.push_back({x, y, z});
          else if (rng() % 100 < 3) marks.push_back({x, y, z});
        }
    Field(X, Y, Z, mines);
    for (auto m : marks) Marks[MarkIndex(m[0], m[1], m[2])] = 1;
    // Some stones opened before, as by earlier clicks.
    for (int i = 0; i < 5; i++) {
      int c = CubeIndex(int(rng() % X) + 1, int(rng() % Y) + 1, int(rng() % Z) + 1);
      if (Cube[c] < MineCell && !Marks[MarkIndex(c % 12, c / 12 % 12, c / 144)]) Cube[c] = uint8_t(Cube[c] + UncoveredOffset);
    }
    std::vector<std::array<int, 3>> starts;
    for (int z = 1; z <= Z; z++)
      for (int y = 1; y <= Y; y++)
        for (int x = 1; x <= X; x++)
          if (Cube[CubeIndex(x, y, z)] == 0 && !Marks[MarkIndex(x, y, z)]) starts.push_back({x, y, z});
    if (starts.empty()) continue;
    auto s0 = starts[rng() % starts.size()];
    CurrentLayer = uint8_t(s0[2]);
    auto expected = ReferenceFlood(s0[0], s0[1], s0[2]);
    for (int c : Uncovered()) expected.insert(c);
    UncoverStone(s0[0], s0[1]);
    ASSERT_EQ(Uncovered(), expected) << "round " << round;
  }
}

}  // namespace

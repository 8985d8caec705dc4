/*
 * Fills the cube with mines and neighbour counts and answers the two questions that decide a win.
 * PlaceMines must set all mines before CountMineNeighbours runs, since the counts are read from
 * the cube itself. Cube has a border of empty cells around the largest play range, so neighbours
 * need no bounds checks; Marks has none.
 */
#include "game/cube.h"

#include "platform/machine.h"

uint8_t Cube[1728];
uint8_t Marks[1000];
uint8_t CubeScratch[1728], MarksScratch[1000];
uint8_t EmptyCube[1728], EmptyMarks[1000];
uint8_t MarkCount = 0;
uint8_t DimX = 10, DimY = 10, DimZ = 10;
int16_t MinePercent = 1;
uint8_t CurrentLayer = 1, ViewAxis = 1;

// The product is cut to 16 bits before the division: 8 percent of 1000 stones gives 8000 and 80
// mines, but 33 percent would wrap to -32536.
int16_t MineTargetFor(int x, int y, int z, int percent) {
  int16_t product = int16_t(percent * x * y * z);
  return int16_t(product / 100);
}

int16_t MineTarget() { return MineTargetFor(DimX, DimY, DimZ, MinePercent); }

void PlaceMines() {
  int placed = 0;
  machine::Randomize();
  for (auto& c : Cube) c = 0;
  int16_t target = MineTarget();
  while (placed < target) {
    int z = int(machine::Random(DimZ)) + 1;
    int y = int(machine::Random(DimY)) + 1;
    int x = int(machine::Random(DimX)) + 1;
    uint8_t& c = Cube[CubeIndex(x, y, z)];
    // A position drawn twice is passed over, so placed counts distinct mines.
    if (c == 0) {
      c = MineCell;
      placed++;
    }
  }
  CountMineNeighbours();
}

void CountMineNeighbours() {
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (int x = 1; x <= DimX; x++) {
        uint8_t& c = Cube[CubeIndex(x, y, z)];
        // Counting in place works because a count is at most 26 and so is never taken for a mine
        // by a later neighbour.
        if (c >= MineCell) continue;
        uint8_t n = 0;
        for (int dz = -1; dz <= 1; dz++)
          for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
              if (Cube[CubeIndex(x + dx, y + dy, z + dz)] == MineCell) n++;
        c = n;
      }
}

// True when there are no marks at all, so RightPress compares MarkCount with the target first.
bool AllMarksOnMines() {
  bool result = true;
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (int x = 1; x <= DimX; x++)
        if (Marks[MarkIndex(x, y, z)] != 0 && Cube[CubeIndex(x, y, z)] != MineCell) result = false;
  return result;
}

bool NoCoveredSafeStone() {
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (int x = 1; x <= DimX; x++)
        if (Cube[CubeIndex(x, y, z)] < MineCell) return false;
  return true;
}

// The cube of stones, its size and the view, its cell encoding, mine
// placement, uncovering and the win tests.
#pragma once
#include <cstdint>

// Cell values: 0..26 covered with that many mine neighbours, 27 a covered
// mine, 28 + n uncovered.
constexpr uint8_t MineCell = 27;
constexpr uint8_t UncoveredOffset = 28;

extern uint8_t Cube[1728];  // [z][y][x], each 0..11
extern uint8_t Marks[1000];  // [z][y][x], each 1..10
extern uint8_t CubeScratch[1728], MarksScratch[1000];
extern uint8_t EmptyCube[1728], EmptyMarks[1000];
extern uint8_t MarkCount;
extern uint8_t DimX, DimY, DimZ;
extern int16_t MinePercent;
extern uint8_t CurrentLayer, ViewAxis;

inline int CubeIndex(int x, int y, int z) { return x + 12 * y + 144 * z; }
inline int MarkIndex(int x, int y, int z) { return (x - 1) + 10 * (y - 1) + 100 * (z - 1); }

// The number of mines of a cube, in 16-bit signed arithmetic with the
// quotient truncated, as the game has always counted it.
int16_t MineTargetFor(int x, int y, int z, int percent);
int16_t MineTarget();  // for the current dimensions and percentage
void PlaceMines();
// The last step of PlaceMines: every stone of the play range that is not a
// mine gets the number of mines among its neighbours.
void CountMineNeighbours();
bool AllMarksOnMines();
bool NoCoveredSafeStone();

// Uncovers stone (x, y, z), which is neither marked nor a mine: a numbered
// stone alone, an empty one with its whole empty region through the cube
// and the numbered stones around it (FloodUncover). An uncovered stone
// stays as it is.
void OpenStone(int x, int y, int z);
// Opens the empty region around stone (x, y, z) through the whole cube.
void FloodUncover(uint8_t z, uint8_t y, uint8_t x);

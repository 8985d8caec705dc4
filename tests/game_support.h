// Building cubes by hand for the game tests.
#pragma once
#include <array>
#include <cstring>
#include <vector>

#include "game/cube.h"
#include "intro/intro.h"
#include "tests/support.h"

namespace gamesupport {

inline void Screen() {
  support::StartGraphics();
  BuildSprites();
  graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 0);
  graph::SetUserCharSize(100, 90, 100, 90);
}

// A field of the given size with mines where listed, counts filled in.
inline void Field(int x, int y, int z, const std::vector<std::array<int, 3>>& mines) {
  DimX = uint8_t(x);
  DimY = uint8_t(y);
  DimZ = uint8_t(z);
  CurrentLayer = 1;
  ViewAxis = 1;
  std::memset(Cube, 0, sizeof Cube);
  std::memset(Marks, 0, sizeof Marks);
  std::memset(EmptyCube, 0, sizeof EmptyCube);
  std::memset(EmptyMarks, 0, sizeof EmptyMarks);
  MarkCount = 0;
  for (auto m : mines) Cube[CubeIndex(m[0], m[1], m[2])] = MineCell;
  CountMineNeighbours();  // as PlaceMines counts them
}

}  // namespace gamesupport

// Uncovering a stone; an empty one floods its region through the cube.
#include "../display/display.h"
#include "../platform/graph.h"
#include "cube.h"

uint8_t Visited[1000];
int FloodDepth = 0, FloodDepthMax = 0;

void FloodUncover(uint8_t z, uint8_t y, uint8_t x) {
  if (Visited[MarkIndex(x, y, z)] == 1) return;
  bool flag[3][3][3] = {};
  Visited[MarkIndex(x, y, z)] = 1;
  for (int dz = -1; dz <= 1; dz++)
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        int nx = x + dx, ny = y + dy, nz = z + dz;
        uint8_t& n = Cube[CubeIndex(nx, ny, nz)];
        bool inRange = nz >= 1 && nz <= DimZ && ny >= 1 && ny <= DimY && nx >= 1 && nx <= DimX;
        if (!inRange) continue;
        bool unmarked = Marks[MarkIndex(nx, ny, nz)] == 0;
        if (n == 0 && !(dx == 0 && dy == 0 && dz == 0) && unmarked) flag[dz + 1][dy + 1][dx + 1] = true;
        if (n < UncoveredOffset && unmarked) n = uint8_t(n + UncoveredOffset);
      }
  if (++FloodDepth > FloodDepthMax) FloodDepthMax = FloodDepth;
  for (int dz = -1; dz <= 1; dz++)
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        if (flag[dz + 1][dy + 1][dx + 1]) FloodUncover(uint8_t(z + dz), uint8_t(y + dy), uint8_t(x + dx));
  FloodDepth--;
}

void UncoverStone(int x, int y) {
  uint8_t& v = Cube[CubeIndex(x, y, CurrentLayer)];
  if (v == 0) {
    graph::SetFillStyle(graph::SolidFill, 255);
    graph::Bar(20 * x - 12, 14 * y - 6, 20 * x + 5, 14 * y + 6);
    v = UncoveredOffset;
    for (int z = 1; z <= DimZ; z++)
      for (int yy = 1; yy <= DimY; yy++)
        for (int xx = 1; xx <= DimX; xx++) Visited[MarkIndex(xx, yy, z)] = 0;
    FloodDepthMax = 0;
    FloodUncover(CurrentLayer, uint8_t(y), uint8_t(x));
    DrawLayer(false);
    DrawMinesCounter();
  } else if (v >= 1 && v <= 26) {
    DrawStoneNumber(x, y, v);
    v = uint8_t(v + UncoveredOffset);
  }
}

// Turning the cube to another view axis, and starting a new game.
#include <cstring>

#include "game/cube.h"
#include "game/state.h"
#include "platform/graph.h"
#include "display/display.h"
#include "display/palette.h"

using namespace graph;

struct FrameRects {
  int16_t ox1, oy1, ox2, oy2, ix1, iy1, ix2, iy2;
};
// clang-format off
static const FrameRects SelectionFrames[4] = {
  {},
  // outer rectangle        inner rectangle
  {   8, 154,  74, 191,      9, 155,  73, 190 },  // button 1
  {  76, 154, 142, 191,     77, 155, 141, 190 },  // button 2
  { 144, 154, 211, 191,    145, 155, 210, 190 },  // button 3
};
// clang-format on

void DrawSelectionFrame(int axis, int outer, int inner) {
  const FrameRects& f = SelectionFrames[axis];
  SetColor(outer);
  Rectangle(f.ox1, f.oy1, f.ox2, f.oy2);
  SetColor(inner);
  Rectangle(f.ix1, f.iy1, f.ix2, f.iy2);
}

// Which old stone a new stone (x, y, z) takes, for the six changes; X, Y,
// Z are the dimensions before the change.
static void OldStone(int from, int to, int x, int y, int z, int X, int Y, int Z, int& ox, int& oy,
                     int& oz) {
  int key = from * 10 + to;
  switch (key) {
    case 12: ox = x; oy = z; oz = Z + 1 - y; break;
    case 21: ox = x; oy = Y + 1 - z; oz = y; break;
    case 13: ox = X + 1 - z; oy = y; oz = x; break;
    case 31: ox = z; oy = y; oz = Z + 1 - x; break;
    case 32: ox = X + 1 - y; oy = z; oz = Z + 1 - x; break;
    default: ox = X + 1 - z; oy = Y + 1 - x; oz = y; break;  // 2 to 3
  }
}

void ChangeViewAxis(int newAxis) {
  int X = DimX, Y = DimY, Z = DimZ;
  DrawSelectionFrame(ViewAxis, Background, Background);
  std::memcpy(CubeScratch, Cube, sizeof Cube);
  std::memcpy(Cube, EmptyCube, sizeof Cube);
  std::memcpy(MarksScratch, Marks, sizeof Marks);
  std::memcpy(Marks, EmptyMarks, sizeof Marks);
  int nx, ny, nz;
  switch (ViewAxis * 10 + newAxis) {
    case 12: case 21: nx = X; ny = Z; nz = Y; break;
    case 13: case 31: nx = Z; ny = Y; nz = X; break;
    case 32: nx = Z; ny = X; nz = Y; break;
    default: nx = Y; ny = Z; nz = X; break;  // 2 to 3
  }
  for (int z = 1; z <= nz; z++)
    for (int y = 1; y <= ny; y++)
      for (int x = 1; x <= nx; x++) {
        int ox, oy, oz;
        OldStone(ViewAxis, newAxis, x, y, z, X, Y, Z, ox, oy, oz);
        Cube[CubeIndex(x, y, z)] = CubeScratch[CubeIndex(ox, oy, oz)];
        Marks[MarkIndex(x, y, z)] = MarksScratch[MarkIndex(ox, oy, oz)];
      }
  DimX = uint8_t(nx);
  DimY = uint8_t(ny);
  DimZ = uint8_t(nz);
  if (CurrentLayer > DimZ) CurrentLayer = DimZ;
  ViewAxis = uint8_t(newAxis);
  DrawSelectionFrame(ViewAxis, SelectionOuter, SelectionInner);
  DrawLayerIndicator();
  DrawLayer(false);
}

void NewGame() {
  HideSandStream();
  RefillHourglass();
  if (ViewAxis == 2) {
    DrawSelectionFrame(2, Background, Background);
    std::swap(DimY, DimZ);
  } else if (ViewAxis == 3) {
    DrawSelectionFrame(3, Background, Background);
    std::swap(DimX, DimZ);
  }
  for (int i = 1; i <= 280; i++) GrainDone[i] = false;
  std::memcpy(Marks, EmptyMarks, sizeof Marks);
  ViewAxis = 1;
  CurrentLayer = 1;
  GrainIndex = 0;
  ElapsedSeconds = 0;
  PlaceMines();
  DrawLayer(false);
  DrawSelectionFrame(1, SelectionOuter, SelectionInner);
  DrawLayerIndicator();
  MarkCount = 0;
  ElapsedSeconds = 0;
  DrawTimeCounter();
  DrawMinesCounter();
  DrawPointsCounter();
  ClockRunning = false;
  AllMarked = false;
  GameWon = false;
  TimedOut = false;
  // A new game forgets the last one's mine, or the next Escape with a key
  // behind it would run the lost game's sequence again.
  MineHit = false;
}

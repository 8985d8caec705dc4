// The cursor cross, the mine and the crossed-out mine, drawn once in
// invisible colours and captured with GetImage.
#include "display/palette.h"
#include "game/state.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "intro/intro.h"

using namespace graph;


// The mine, row by row: W colour 111, B colour 112, . the stone face 2.
static const char* const MineRows[9] = {
    "WW..WWWWW..WW",  //
    "..WWBBBBBWW..",  //
    "...WBWBWBW...",  //
    "...WBBBBBW...",  //
    "....WBBBW....",  //
    "...WWBWBWW...",  //
    "..W.WBBBW.W..",  //
    "WW..WBBBW..WW",  //
    ".W...WWW...W.",  //
};

// Images are made once and kept for the whole run; a second build reuses
// nothing of the first.
static uint8_t* Capture(uint8_t* old, int x1, int y1, int x2, int y2) {
  machine::FreeMem(old);
  auto* p = static_cast<uint8_t*>(machine::GetMem(ImageSize(x1, y1, x2, y2)));
  GetImage(x1, y1, x2, y2, p);
  return p;
}

// Draws the figure with pixels and horizontal lines, one run of a colour
// at a time.
static void DrawMineFigure(int left, int top) {
  for (int r = 0; r < 9; r++) {
    const char* row = MineRows[r];
    for (int c = 0; c < 13;) {
      char k = row[c];
      int end = c;
      while (end + 1 < 13 && row[end + 1] == k) end++;
      if (k != '.') {
        SetColor(k == 'W' ? ImageLight : ImageDark);
        if (end == c)
          PutPixel(left + c, top + r, GetColor());
        else
          Line(left + c, top + r, left + end, top + r);
      }
      c = end + 1;
    }
  }
}

void BuildSprites() {
  SetColor(ImageLight);
  Line(10, 15, 20, 15);
  Line(15, 12, 15, 18);
  CursorImage = Capture(CursorImage, 10, 12, 20, 18);
  SetFillStyle(SolidFill, StoneFace);
  Bar(10, 10, 40, 30);
  DrawMineFigure(12, 11);
  PutPixel(13, 10, ImageLight);
  PutPixel(23, 10, ImageLight);
  MineImage = Capture(MineImage, 12, 11, 24, 19);
  SetFillStyle(SolidFill, StoneFace);
  Bar(12, 11, 14, 19);
  Bar(24, 11, 22, 19);
  PutPixel(15, 17, StoneFace);
  PutPixel(21, 17, StoneFace);
  SetColor(MineCross);
  Line(12, 11, 24, 19);
  Line(12, 19, 24, 11);
  CrossedMineImage = Capture(CrossedMineImage, 12, 11, 24, 19);
  SetFillStyle(SolidFill, Background);
  Bar(10, 10, 40, 30);
}

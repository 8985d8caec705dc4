// The board review after a lost game: every mine and every wrong mark of
// the cube, browsed layer by layer until " Neu" is clicked.
#include "../dialogs/settings.h"
#include "../display/display.h"
#include "../frame/services.h"
#include "../game/cube.h"
#include "../intro/intro.h"
#include "../music/melody.h"
#include "../platform/console.h"
#include "../platform/graph.h"
#include "scores.h"

uint8_t ReviewCells[1000];

void DrawReviewLayer() {
  int z = CurrentLayer;
  for (int y = 1; y <= DimY; y++)
    for (int x = 1; x <= DimX; x++) {
      uint8_t v = Cube[CubeIndex(x, y, z)];
      if (v < UncoveredOffset) {
        DrawStoneCovered(x, y);
        uint8_t r = ReviewCells[MarkIndex(x, y, z)];
        if (r == 1) graph::PutImage(20 * x - 9, 14 * y - 4, CrossedMineImage, graph::CopyPut);
        if (r >= 2) graph::PutImage(20 * x - 9, 14 * y - 4, MineImage, graph::CopyPut);
      } else if (v == UncoveredOffset) {
        DrawStoneEmpty(x, y);
      } else if (v <= 55) {
        DrawStoneNumber(x, y, v - UncoveredOffset);
      }
    }
}

static bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

void ShowBoardReview() {
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (int x = 1; x <= DimX; x++) {
        uint8_t& r = ReviewCells[MarkIndex(x, y, z)];
        r = Cube[CubeIndex(x, y, z)] == MineCell ? 2 : 0;
        if (Marks[MarkIndex(x, y, z)] != 0) r++;
      }
  DrawReviewLayer();
  DrawCursor(LastMouseX, LastMouseY);
  for (;;) {
    LastKey = console::KeyPressed() ? ReadKeyPair() : KeyPair{'.', '.'};
    MouseRead();
    if (!(MouseX == LastMouseX && MouseY == LastMouseY && MouseButtons == LastMouseButtons &&
          LastKey.first == '.')) {
      DrawCursor(LastMouseX, LastMouseY);
      bool onArrows = MouseButtons == 1 && Between(MouseX, 216, 234);
      if (((onArrows && Between(MouseY, 52, 61)) || LastKey == KeyHigher) && CurrentLayer > 1) {
        CurrentLayer--;
        DrawLayerIndicator();
        DrawReviewLayer();
      }
      if (((onArrows && Between(MouseY, 134, 143)) || LastKey == KeyDeeper) && CurrentLayer < DimZ) {
        CurrentLayer++;
        DrawLayerIndicator();
        DrawReviewLayer();
      }
      if (MouseButtons == 1 && Between(MouseX, 215, 308) && Between(MouseY, 151, 162)) return;
      DrawCursor(MouseX, MouseY);
      LastMouseX = MouseX;
      LastMouseY = MouseY;
      LastMouseButtons = MouseButtons;
    }
    timing::GetTime(TimeOfDay);
    if (MelodyOn) MelodyTick();
  }
}

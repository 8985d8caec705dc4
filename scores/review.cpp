// The board review after a lost game: every mine and every wrong mark of
// the cube, browsed layer by layer until " Neu" is clicked.
#include "display/display.h"
#include "display/layout.h"
#include "game/services.h"
#include "game/cube.h"
#include "game/state.h"
#include "music/melody.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "scores/scores.h"

// Lets the player look through the layers of a lost board. ShowBoardReview first fills ReviewCells
// from Cube and Marks, and DrawReviewLayer then draws CurrentLayer from Cube and ReviewCells
// together, so the array must be filled before the first drawing.
uint8_t ReviewCells[1000];

void DrawReviewLayer() {
  int z = CurrentLayer;
  for (int y = 1; y <= DimY; y++)
    for (int x = 1; x <= DimX; x++) {
      uint8_t v = Cube[CubeIndex(x, y, z)];
      if (v < UncoveredOffset) {
        DrawStoneCovered(x, y);
        uint8_t r = ReviewCells[MarkIndex(x, y, z)];
        if (r == 1) graph::PutImage(layout::StoneImageX(x), layout::StoneImageY(y), CrossedMineImage, graph::CopyPut);
        if (r >= 2) graph::PutImage(layout::StoneImageX(x), layout::StoneImageY(y), MineImage, graph::CopyPut);
      } else if (v == UncoveredOffset) {
        DrawStoneEmpty(x, y);
      } else if (v <= 55) {
        // Values above 55 match no branch and leave the stone's picture as it is.
        DrawStoneNumber(x, y, v - UncoveredOffset);
      }
    }
}

void ShowBoardReview() {
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (int x = 1; x <= DimX; x++) {
        uint8_t& r = ReviewCells[MarkIndex(x, y, z)];
        // Two for a mine plus one for a mark: 0 is a plain stone, 1 a wrong mark, 2 an unmarked
        // mine and 3 a marked one.
        r = Cube[CubeIndex(x, y, z)] == MineCell ? 2 : 0;
        if (Marks[MarkIndex(x, y, z)] != 0) r++;
      }
  DrawReviewLayer();
  DrawCursor(LastMouseX, LastMouseY);
  for (;;) {
    LastKey = console::KeyPressed() ? ReadKeyPair() : KeyPair{NoKey, NoSecondKey};
    MouseRead();
    // Drawing and clicks are handled only when something has changed, so a button held still on an
    // arrow moves one layer, while moving it there moves further.
    if (!(MouseX == LastMouseX && MouseY == LastMouseY && MouseButtons == LastMouseButtons &&
          LastKey.first == NoKey)) {
      DrawCursor(LastMouseX, LastMouseY);
      bool left = MouseButtons == 1;
      if (((left && layout::ArrowUp.Has(MouseX, MouseY)) || LastKey == KeyHigher) && CurrentLayer > 1) {
        CurrentLayer--;
        DrawLayerIndicator();
        DrawReviewLayer();
      }
      if (((left && layout::ArrowDown.Has(MouseX, MouseY)) || LastKey == KeyDeeper) && CurrentLayer < DimZ) {
        CurrentLayer++;
        DrawLayerIndicator();
        DrawReviewLayer();
      }
      // Returns before the cursor is drawn at its new place.
      if (left && layout::NewButton.Has(MouseX, MouseY)) return;
      DrawCursor(MouseX, MouseY);
      LastMouseX = MouseX;
      LastMouseY = MouseY;
      LastMouseButtons = MouseButtons;
    }
    ReadClockAndTickMelody();
  }
}

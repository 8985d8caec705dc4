// The layer view: one layer of the cube as a grid of stones, the layer
// indicator column and the steps one layer deeper or higher.
#include <cmath>
#include <cstdio>

#include "game/cube.h"
#include "game/state.h"
#include "platform/graph.h"
#include "platform/speaker.h"
#include "display/display.h"
#include "display/palette.h"

using namespace graph;

// Paints the current layer from the Cube and Marks arrays, so a change to the game state shows
// once DrawLayer runs again. Stepping a layer moves CurrentLayer, redraws the indicator, sets
// ToneStep and then draws the layer with a tone per stone. DrawLayer leaves its last tone
// sounding, and the step functions silence it.
int16_t ToneFrequency = 750, ToneStep = 5;

// A plain cast would cut towards zero; here 2.5 gives 3 and -2.5 gives -3.
int Rnd(double v) { return v >= 0 ? int(std::floor(v + 0.5)) : -int(std::floor(-v + 0.5)); }

void DrawStoneCovered(int x, int y) {
  const ScreenRect b = layout::StoneBox(x, y);
  FillArea(layout::StoneFace(x, y), StoneFace);
  SetColor(StoneLight);
  Line(b.x1, b.y1, b.x2, b.y1);
  Line(b.x1, b.y1, b.x1, b.y2);
  SetColor(StoneShadow);
  // Starting one pixel in leaves the lower left corner light; the right edge does the same for the
  // upper right corner.
  Line(b.x1 + 1, b.y2, b.x2, b.y2);
  Line(b.x2, b.y1 + 1, b.x2, b.y2);
}

void DrawStoneNumber(int x, int y, int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%2d", n);
  // The colour can be set before the fill because FillArea changes only the fill style. A 3 is
  // written in 117, a 12 in 120.
  SetColor(n < 6 ? StoneNumberBase + n : StoneNumberHigh);
  FillArea(layout::StoneBox(x, y), NumberedStoneFace);
  OutTextXY(layout::StoneTextX(x), layout::StoneTextY(y), text);
}

void DrawStoneEmpty(int x, int y) { FillArea(layout::StoneBox(x, y), EmptyStone); }

void DrawStoneBackground(int x, int y) { FillArea(layout::StoneBox(x, y), Background); }

// A left click's stone opened: a numbered stone shows its number at once;
// an empty one shows open, its region floods the cube, and the layer and
// the mines counter are drawn anew.
void UncoverStone(int x, int y) {
  uint8_t v = Cube[CubeIndex(x, y, CurrentLayer)];
  if (v == 0) {
    FillArea(layout::StoneBox(x, y), Background);
    // Must come before DrawLayer, which reads the opened stones back from Cube.
    OpenStone(x, y, CurrentLayer);
    DrawLayer(false);
    DrawMinesCounter();
  } else if (v <= 26) {
    DrawStoneNumber(x, y, v);
    OpenStone(x, y, CurrentLayer);
  }
}

void DrawStoneGrid() {
  for (int y = 1; y <= DimY; y++)
    for (int x = 1; x <= DimX; x++) DrawStoneCovered(x, y);
}

void DrawLayer(bool withSound) {
  int z = CurrentLayer;
  ToneFrequency = 750;
  for (int y = 1; y <= DimY; y++)
    for (int x = 1; x <= DimX; x++) {
      // With 100 stones the pitch ends at 1250 for step 5 and at 250 for step -5.
      ToneFrequency = int16_t(ToneFrequency + ToneStep);
      if (withSound && SoundOn) speaker::Sound(unsigned(ToneFrequency));
      uint8_t v = Cube[CubeIndex(x, y, z)];
      if (v < UncoveredOffset) {
        DrawStoneCovered(x, y);
        if (Marks[MarkIndex(x, y, z)] != 0) PutImage(layout::StoneImageX(x), layout::StoneImageY(y), MineImage, CopyPut);
      } else if (v == UncoveredOffset) {
        DrawStoneEmpty(x, y);
      } else if (v <= 55) {
        DrawStoneNumber(x, y, v - UncoveredOffset);
      }
    }
  // The view has room for 10 x 10 stones. After a change to smaller dimensions, the rest would
  // still show old stones.
  if (DimY < 10)
    for (int y = DimY + 1; y <= 10; y++)
      for (int x = 1; x <= 10; x++) DrawStoneBackground(x, y);
  for (int y = 1; y <= DimY; y++)
    if (DimX < 10)
      for (int x = DimX + 1; x <= 10; x++) DrawStoneBackground(x, y);
}

void DrawLayerIndicator() {
  const ScreenRect& c = layout::LayerColumn;
  int L = CurrentLayer;
  double h = double(layout::LayerColumnHeight) / DimZ;
  FillArea(c, LayerShadow);
  // Rounding the multiples, not the height itself, makes neighbouring segments meet. With 4 layers
  // h is 17.5, so layer 2 runs from y 63 + 18 = 81 to 63 + 35 = 98.
  FillArea({c.x1, int16_t(c.y1 + Rnd((L - 1) * h)), c.x2, int16_t(c.y1 + Rnd(L * h))}, LayerLight);
  SetColor(LayerShadow);
  char text[8];
  std::snprintf(text, sizeof text, "%2d", L);
  SetUserCharSize(100, 90, 100, 110);
  OutTextXY(layout::LayerNumberX, layout::LayerNumberY + Rnd((L - 1) * h) + Rnd((h - 6) / 2), text);
  SetUserCharSize(100, 90, 100, 90);
}

// The range is not checked here, so the caller must make sure that a deeper layer exists.
void LayerDeeper() {
  CurrentLayer++;
  DrawLayerIndicator();
  ToneStep = -5;
  DrawLayer(true);
  speaker::NoSound();
}

void LayerHigher() {
  CurrentLayer--;
  DrawLayerIndicator();
  ToneStep = 5;
  DrawLayer(true);
  speaker::NoSound();
}

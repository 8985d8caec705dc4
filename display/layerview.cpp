// The layer view: one layer of the cube as a grid of stones, the layer
// indicator column and the steps one layer deeper or higher.
#include <cmath>
#include <cstdio>

#include "../dialogs/settings.h"
#include "../game/cube.h"
#include "../intro/intro.h"
#include "../platform/graph.h"
#include "../platform/speaker.h"
#include "display.h"

using namespace graph;

int16_t ToneFrequency = 750, ToneStep = 5;

int Rnd(double v) { return v >= 0 ? int(std::floor(v + 0.5)) : -int(std::floor(-v + 0.5)); }

// Stone (x, y) occupies (20x - 12, 14y - 6)-(20x + 5, 14y + 6).
void DrawStoneCovered(int x, int y) {
  SetFillStyle(SolidFill, 2);
  Bar(20 * x - 11, 14 * y - 5, 20 * x + 4, 14 * y + 5);
  SetColor(4);
  Line(20 * x - 12, 14 * y - 6, 20 * x + 5, 14 * y - 6);
  Line(20 * x - 12, 14 * y - 6, 20 * x - 12, 14 * y + 6);
  SetColor(3);
  Line(20 * x - 11, 14 * y + 6, 20 * x + 5, 14 * y + 6);
  Line(20 * x + 5, 14 * y - 5, 20 * x + 5, 14 * y + 6);
}

void DrawStoneNumber(int x, int y, int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%2d", n);
  SetColor(n < 6 ? 114 + n : 120);
  SetFillStyle(SolidFill, 98);
  Bar(20 * x - 12, 14 * y - 6, 20 * x + 5, 14 * y + 6);
  OutTextXY(20 * x - 9, 14 * y - 7, text);
}

void DrawStoneEmpty(int x, int y) {
  SetFillStyle(SolidFill, 254);
  Bar(20 * x - 12, 14 * y - 6, 20 * x + 5, 14 * y + 6);
}

void DrawStoneBackground(int x, int y) {
  SetFillStyle(SolidFill, 255);
  Bar(20 * x - 12, 14 * y - 6, 20 * x + 5, 14 * y + 6);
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
      ToneFrequency = int16_t(ToneFrequency + ToneStep);
      if (withSound && SoundOn) speaker::Sound(unsigned(ToneFrequency));
      uint8_t v = Cube[CubeIndex(x, y, z)];
      if (v < UncoveredOffset) {
        DrawStoneCovered(x, y);
        if (Marks[MarkIndex(x, y, z)] != 0) PutImage(20 * x - 9, 14 * y - 4, MineImage, CopyPut);
      } else if (v == UncoveredOffset) {
        DrawStoneEmpty(x, y);
      } else if (v <= 55) {
        DrawStoneNumber(x, y, v - UncoveredOffset);
      }
    }
  if (DimY < 10)
    for (int y = DimY + 1; y <= 10; y++)
      for (int x = 1; x <= 10; x++) DrawStoneBackground(x, y);
  for (int y = 1; y <= DimY; y++)
    if (DimX < 10)
      for (int x = DimX + 1; x <= 10; x++) DrawStoneBackground(x, y);
}

void DrawLayerIndicator() {
  int L = CurrentLayer;
  double h = 70.0 / DimZ;
  SetFillStyle(SolidFill, 123);
  Bar(216, 63, 234, 133);
  SetFillStyle(SolidFill, 122);
  Bar(216, 63 + Rnd((L - 1) * h), 234, 63 + Rnd(L * h));
  SetColor(123);
  char text[8];
  std::snprintf(text, sizeof text, "%2d", L);
  SetUserCharSize(100, 90, 100, 110);
  OutTextXY(220, 60 + Rnd((L - 1) * h) + Rnd((h - 6) / 2), text);
  SetUserCharSize(100, 90, 100, 90);
}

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

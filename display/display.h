// The game screen: palette and main screen, the layer view, the counters,
// the hourglass, new game and view axis.
#pragma once
#include <cstdint>

#include "display/layout.h"

// Palette and main screen.
void SetGamePalette();
void DrawMainScreen();
void SetPanelTextStyle();
// SetFillStyle(solid, colour), then a bar over the rectangle.
void FillArea(const ScreenRect& r, int colour);

// Layer view.
extern int16_t ToneFrequency, ToneStep;
void DrawStoneCovered(int x, int y);
void DrawStoneNumber(int x, int y, int n);
void DrawStoneEmpty(int x, int y);
void DrawStoneBackground(int x, int y);
void DrawStoneGrid();
void UncoverStone(int x, int y);
void DrawLayer(bool withSound);
void DrawLayerIndicator();
void LayerDeeper();
void LayerHigher();
int Rnd(double v);  // to nearest, halves away from zero

// Counters and score.
void DrawMinesCounter();
void DrawTimeCounter();
void DrawPointsCounter();
int32_t ComputePoints();
int16_t ParTime();
// Draws a value on a counter: positions, x0 of the first, pitch, y0,
// width, lit and unlit colour.
void DrawCounterValue(long value, int positions, int x0, int pitch, int y0, int w, int lit, int unlit);

// Hourglass.
extern int16_t SandLeft[71], SandRight[71];
extern int16_t GrainIndex;
extern bool GrainDone[281];
extern uint8_t StreamPhase;
void FillSandTables();
void DrawSandRow(int left, int y, int right);
void DrawHourglass();
void RefillHourglass();
void HideSandStream();
void HourglassTick();
void MineHitFlash();
int16_t GrainFor(int32_t elapsedSeconds, int16_t minePercent);

// New game and view axis.
void ChangeViewAxis(int newAxis);
void NewGame();
void DrawSelectionFrame(int axis, int outer, int inner);

// The seven-segment counters "Bomben", "Zeit" and "Punkte" and the points
// of the running game.
#include <cstdio>
#include <string>

#include "game/cube.h"
#include "game/state.h"
#include "platform/graph.h"
#include "display/display.h"
#include "display/palette.h"

using namespace graph;

// Segments in drawing order: from and to, relative to (x0, y0), with w the
// distance from the left to the right column.
struct SegmentShape {
  int8_t fromXw, fromX, fromY, toXw, toX, toY;  // x = Xw * w + X
};
// clang-format off
static const SegmentShape Segments[7] = {
  // from: w*, +x,  y    to: w*, +x,  y
  {        0,  1,   0,       1, -1,   0 },  // top
  {        0,  0,   1,       0,  0,   3 },  // upper left
  {        1,  0,   1,       1,  0,   3 },  // upper right
  {        0,  1,   4,       1, -1,   4 },  // middle
  {        0,  0,   5,       0,  0,   7 },  // lower left
  {        1,  0,   5,       1,  0,   7 },  // lower right
  {        0,  1,   8,       1, -1,   8 },  // bottom
};

// Lit segments per symbol, bit 0 top .. bit 6 bottom.
static const uint8_t SymbolSegments[12] = {
  0b1110111,  // 0
  0b0100100,  // 1
  0b1011101,  // 2
  0b1101101,  // 3
  0b0101110,  // 4
  0b1101011,  // 5
  0b1111011,  // 6
  0b0100101,  // 7
  0b1111111,  // 8
  0b1101111,  // 9
  0b0001000,  // minus
  0b0000000,  // blank
};

struct CounterPlace {
  int8_t positions;
  int16_t x0, pitch, y0, w;
};
static const CounterPlace MinesCounter  = { 3, 218, 13, 22, 10 };
static const CounterPlace TimeCounter   = { 4, 268, 10, 22,  7 };
static const CounterPlace PointsCounter = { 5, 259, 10, 36,  7 };
// clang-format on

int SegmentsFor(char c);

int SegmentsFor(char c) {
  if (c >= '0' && c <= '9') return SymbolSegments[c - '0'];
  if (c == '-') return SymbolSegments[10];
  return SymbolSegments[11];
}

void DrawCounterValue(long value, int positions, int x0, int pitch, int y0, int w, int lit, int unlit) {
  // The value as text right-aligned in N characters. A value that needs
  // more room shows the smallest value the counter can show.
  long smallest = 1;
  for (int i = 1; i < positions; i++) smallest *= 10;
  smallest = 1 - smallest;  // -99 on three positions, -9999 on five
  if (value < smallest) value = smallest;
  std::string text = std::to_string(value);
  if (int(text.size()) > positions) text = std::string(size_t(positions), '9');
  while (int(text.size()) < positions) text.insert(text.begin(), ' ');
  for (int i = 0; i < positions; i++) {
    int bits = SegmentsFor(text[size_t(i)]);
    int px = x0 + pitch * i;
    for (int s = 0; s < 7; s++) {
      const SegmentShape& g = Segments[s];
      SetColor((bits >> s) & 1 ? lit : unlit);
      Line(px + g.fromXw * w + g.fromX, y0 + g.fromY, px + g.toXw * w + g.toX, y0 + g.toY);
    }
  }
}

static void Show(const CounterPlace& c, long value, int lit) {
  DrawCounterValue(value, c.positions, c.x0, c.pitch, c.y0, c.w, lit, SegmentUnlit);
}

void DrawMinesCounter() {
  Show(MinesCounter, int16_t(MineTarget() - MarkCount), SegmentLit);
}

void DrawTimeCounter() { Show(TimeCounter, ElapsedSeconds, SegmentLit); }

int16_t ParTime() {
  return int16_t(Rnd(3.0 * DimX * DimY * DimZ / 10.0 * MinePercent));
}

int32_t ComputePoints() {
  int16_t par = ParTime();
  if (par == 0) return 0;
  int32_t diff = int32_t(par) - ElapsedSeconds;
  return int32_t(Rnd(double(diff * 50000) / par));
}

void DrawPointsCounter() {
  int32_t points = ComputePoints();
  int lit = (ClockRunning && HighscoreScores[MinePercent][6] > points) ? SegmentLit : PointsInTable;
  Show(PointsCounter, points, lit);
}

// The hourglass: sand rows move from the upper to the lower bulb with the
// elapsed time, the stream in the neck runs by palette cycling.
#include "game/state.h"
#include "game/cube.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "platform/timing.h"
#include "display/display.h"
#include "display/palette.h"

using namespace graph;

// Draws the sand as rows that share one index k: 1 to 35 fill the upper bulb at y = 59 + k, 36 to
// 70 the lower one at y = 175 - k. FillSandTables must run before sand is drawn, since the row
// ends come from these arrays. HourglassTick turns elapsed time into a grain index, which picks an
// upper row to clear and a lower row to fill. The stream's pixels stay in place; it seems to run
// because the tick changes their three palette entries.
int16_t SandLeft[71], SandRight[71];
int16_t GrainIndex = 0;
// Marks the indexes already handled in this game, so that a tick getting the same index again does
// not redraw its rows with new random grains.
bool GrainDone[281];
uint8_t StreamPhase = 0;

struct SandRows {
  int8_t first, last;
  int16_t left, right;
};
// clang-format off
static const SandRows SandTable[] = {
  // rows k   left right
  {  1, 21,  269, 289 },  // upper bulb, y 60..80
  { 22, 23,  270, 288 },
  { 24, 25,  271, 287 },
  { 26, 27,  272, 286 },
  { 28, 28,  273, 285 },
  { 29, 29,  274, 284 },
  { 30, 31,  275, 283 },
  { 32, 32,  276, 282 },
  { 33, 33,  277, 281 },
  { 34, 35,  278, 280 },
  { 36, 36,  271, 287 },  // lower bulb, y 139
  { 37, 59,  269, 289 },  // y 138..116
  { 60, 61,  270, 288 },
  { 62, 63,  271, 287 },
  { 64, 65,  272, 286 },
  { 66, 66,  273, 285 },
  { 67, 67,  274, 284 },
  { 68, 69,  275, 283 },
  { 70, 70,  276, 282 },
};

struct StandLine {
  int16_t x1, y1, x2, y2;
};
// Each colour from 134 down to 130 draws four lines: plate top, plate
// bottom, left post, right post.
static const StandLine Stand[5][4] = {
  { { 255, 50, 303, 50 }, { 255, 141, 303, 141 }, { 260, 55, 260, 140 }, { 294, 55, 294, 140 } },
  { { 253, 51, 305, 51 }, { 253, 142, 305, 142 }, { 261, 55, 261, 140 }, { 295, 55, 295, 140 } },
  { { 252, 52, 306, 52 }, { 252, 143, 306, 143 }, { 262, 55, 262, 140 }, { 296, 55, 296, 140 } },
  { { 253, 53, 305, 53 }, { 253, 144, 305, 144 }, { 263, 55, 263, 140 }, { 297, 55, 297, 140 } },
  { { 255, 54, 303, 54 }, { 255, 145, 303, 145 }, { 264, 55, 264, 140 }, { 298, 55, 298, 140 } },
};

static const StandLine GlassLines[20] = {
  { 272,  55, 286,  55 }, { 268,  58, 272,  55 }, { 290,  58, 286,  55 }, { 268,  58, 268,  78 },
  { 290,  58, 290,  78 }, { 272, 140, 286, 140 }, { 268, 138, 272, 140 }, { 290, 138, 286, 140 },
  { 268, 138, 268, 118 }, { 290, 138, 290, 118 }, { 278,  96, 278, 100 }, { 280,  96, 280, 100 },
  { 278, 101, 270, 112 }, { 280, 101, 288, 112 }, { 270, 113, 268, 117 }, { 288, 113, 290, 117 },
  { 278,  95, 270,  84 }, { 280,  95, 288,  84 }, { 270,  83, 268,  79 }, { 288,  83, 290,  79 },
};

// Grain indexes from 168 on: first and last g, upper row (k, y), lower row (k, y).
struct LateGrains {
  int16_t firstG, lastG, upperK, upperY, lowerK, lowerY;
};
// A row takes fewer indexes as the bulb narrows: six each up to index 191, four up to 207, two up
// to 213, then one.
static const LateGrains LateGrainTable[] = {
  { 168, 173, 22, 81, 57, 118 },
  { 174, 179, 23, 82, 58, 117 },
  { 180, 185, 24, 83, 59, 116 },
  { 186, 191, 25, 84, 60, 115 },
  { 192, 195, 26, 85, 61, 114 },
  { 196, 199, 27, 86, 62, 113 },
  { 200, 203, 28, 87, 63, 112 },
  { 204, 207, 29, 88, 64, 111 },
  { 208, 209, 30, 89, 65, 110 },
  { 210, 211, 31, 90, 66, 109 },
  { 212, 213, 32, 91, 67, 108 },
  { 214, 214, 33, 92, 68, 107 },
  { 215, 215, 34, 93, 69, 106 },
  { 216, 216, 35, 94, 70, 105 },
};

// Stream colours by phase: the entry made visible first, then the two hidden.
static const uint8_t StreamVisible[3][4] = {
  // entry  R   G   B
  {  139,  40, 30,  0 },
  {  140,  39, 29,  0 },
  {  141,  38, 28,  0 },
};
static const uint8_t StreamHidden[3][2] = { { 140, 141 }, { 139, 141 }, { 139, 140 } };
// clang-format on

void FillSandTables() {
  for (const auto& r : SandTable)
    for (int k = r.first; k <= r.last; k++) {
      SandLeft[k] = r.left;
      SandRight[k] = r.right;
    }
}

void DrawSandRow(int left, int y, int right) {
  for (int x = left; x <= right; x++) {
    unsigned r = machine::Random(100);
    PutPixel(x, y, r <= 32 ? SandDarker : r <= 65 ? SandDarkest : Sand);
  }
}

static void DrawUpperSand() {
  for (int y = 60; y <= 94; y++) DrawSandRow(SandLeft[y - 59], y, SandRight[y - 59]);
}

static void DrawStream() {
  for (int y = 95; y <= 139; y++) PutPixel(279, y, Stream + y % 3);
}

void DrawHourglass() {
  for (int c = 0; c < 5; c++) {
    SetColor(StandOuter - c);
    for (const auto& l : Stand[c]) Line(l.x1, l.y1, l.x2, l.y2);
  }
  SetColor(Glass);
  for (const auto& l : GlassLines) Line(l.x1, l.y1, l.x2, l.y2);
  DrawUpperSand();
  DrawStream();
}

void RefillHourglass() {
  DrawUpperSand();
  SetColor(Background);
  // Clears the lower bulb from y 139 up to 105. This also wipes the stream's column there, so
  // DrawStream has to come afterwards.
  for (int i = 1; i <= 35; i++) Line(SandLeft[35 + i], 140 - i, SandRight[35 + i], 140 - i);
  DrawStream();
}

void HideSandStream() {
  for (int e = Stream; e <= Stream + 2; e++) SetRGBPalette(e, 15, 0, 15);
}

// At 10 percent, 300 seconds give 21.6, rounded to 22, and 3000 seconds give 216, the last index
// that moves sand. The percentage must not be 0.
int16_t GrainFor(int32_t elapsed, int16_t percent) {
  return int16_t(Rnd(double(elapsed) / 300.0 * 216.0 / percent));
}

void HourglassTick() {
  StreamPhase++;
  if (StreamPhase > 3) StreamPhase = 1;
  // Phases 1, 2 and 3 show entries 139, 140 and 141 in turn. DrawStream gives each next entry to
  // the pixel one lower, so the visible dots seem to fall.
  const uint8_t* v = StreamVisible[StreamPhase - 1];
  SetRGBPalette(v[0], v[1], v[2], v[3]);
  for (uint8_t e : StreamHidden[StreamPhase - 1]) SetRGBPalette(e, 15, 0, 15);
  int16_t g = GrainFor(ElapsedSeconds, MinePercent);
  GrainIndex = g;
  // Index 0 comes before the first grain, and 280 is the last element of GrainDone. Indexes 217 to
  // 280 pass this test but match no row below.
  if (g <= 0 || g > 280 || GrainDone[g]) return;
  GrainDone[g] = true;
  SetColor(Background);
  if (g < 168) {
    // Eight indexes share a row here: g from 8 to 15 gives q = 1, which clears upper row 2 at y 61
    // and fills lower row 37 at y 138.
    int q = g / 8;
    Line(SandLeft[q + 1], 60 + q, SandRight[q + 1], 60 + q);
    DrawSandRow(SandLeft[q + 36], 139 - q, SandRight[q + 36]);
    return;
  }
  for (const auto& r : LateGrainTable)
    if (g >= r.firstG && g <= r.lastG) {
      Line(SandLeft[r.upperK], r.upperY, SandRight[r.upperK], r.upperY);
      DrawSandRow(SandLeft[r.lowerK], r.lowerY, SandRight[r.lowerK]);
      return;
    }
}

void MineHitFlash() {
  SetColor(Background);
  // The hidden stream entries would stay dark while Background flashes, so the column is first
  // painted in Background itself. Below index 168 it ends just above the sand: at index 80 the
  // sand's top is y 129 and the line stops at 128.
  Line(279, 95, 279, 138 - GrainIndex / 8);
  for (int i = 257; i <= 300; i++) {
    if (SoundOn) speaker::Sound(unsigned((i * i) % 65536));
    SetRGBPalette(Background, 50, 50, 50);
    timing::Delay(1);
    SetRGBPalette(Background, 15, 0, 15);
    timing::Delay(1);
  }
  for (int y = 95; y <= 138 - GrainIndex / 8; y++) PutPixel(279, y, Stream + y % 3);
  if (SoundOn) speaker::NoSound();
}

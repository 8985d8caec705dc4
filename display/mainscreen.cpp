// The game palette and the static main screen: counter panel, labels,
// cube icons, selection frame, command buttons, play-field border and the
// layer panel with its arrows and the word "Ebene".
#include <string>

#include "../platform/graph.h"
#include "display.h"

using namespace graph;

struct PaletteEntry {
  uint8_t index, r, g, b;
};

// clang-format off
static const PaletteEntry GamePalette[] = {
  // index  R   G   B      use
  {   2,   40, 40, 40 },  // face of a covered stone
  {   3,   30, 30, 30 },  // shadow edge of a covered stone
  {   4,   50, 50, 50 },  // light edge of a covered stone
  {  93,   20,  0, 30 },  // play-field border, outer line
  {  94,   30,  0, 40 },  // play-field border, band
  {  95,   40,  0, 50 },  // play-field border, inner line
  {  96,   40, 40, 40 },  // counter panel face, screen frame
  {  97,   30, 30, 30 },  // counter panel shadow lines and labels
  {  98,   50, 50, 50 },  // counter panel light lines, numbered stone face
  {  99,   63,  0,  0 },  // lit counter segments, the review cross
  { 100,   45, 40, 40 },  // unlit counter segments
  { 101,   63,  0,  0 },  // highlighted face of a view-axis icon
  { 102,   43,  0,  0 },  // other faces of a view-axis icon
  { 103,    0, 35,  0 },  // command button face, outer selection frame
  { 104,    0, 25,  0 },  // command button shadow, inner selection frame
  { 105,    0, 45,  0 },  // command button light lines
  { 106,   63,  0,  0 },  // cross of the crossed-out mine
  { 107,   60, 60,  0 },  // dialog texts
  { 108,   50,  0,  0 },  // options dialog
  { 109,    0,  0, 40 },  // dialog background
  { 111,   60, 60, 60 },  // light pixels of the mine and the cursor
  { 112,    0,  0,  0 },  // dark pixels of the mine
  { 115,    0, 40,  0 },  // stone number 1
  { 116,    0,  0, 50 },  // stone number 2
  { 117,   50,  0,  0 },  // stone number 3
  { 118,   63, 44,  0 },  // stone number 4
  { 119,   63, 28, 28 },  // stone number 5
  { 120,   63,  0,  0 },  // stone numbers 6 and above
  { 121,   30, 30, 50 },  // layer panel face
  { 122,   40, 40, 60 },  // layer panel light edge, arrows, current layer
  { 123,   20, 20, 40 },  // layer panel shadow, outlines, column, "Ebene"
  { 130,   23, 13,  0 },  // hourglass stand, innermost line
  { 131,   24, 14,  0 },  // hourglass stand
  { 132,   25, 15,  0 },  // hourglass stand
  { 133,   26, 16,  0 },  // hourglass stand
  { 134,   27, 17,  0 },  // hourglass stand, outermost line
  { 135,   30, 30, 30 },  // hourglass glass
  { 136,   40, 30,  0 },  // sand
  { 137,   39, 29,  0 },  // sand
  { 138,   38, 28,  0 },  // sand
  { 139,   15,  0, 15 },  // sand stream
  { 140,   15,  0, 15 },  // sand stream
  { 141,   15,  0, 15 },  // sand stream
  { 142,   10, 40, 10 },  // lit points segments while they reach the table
  { 143,   30, 20,  0 },  // quit dialog
  { 144,   40, 40, 40 },  // quit dialog
  { 145,    0,  0, 40 },  // quit dialog
  { 146,   35, 35, 35 },  // quit dialog
  { 147,   60, 60, 30 },  // quit dialog
  { 148,   30, 30, 30 },  // quit dialog
  { 149,   63, 20, 20 },  // quit dialog
  { 150,   20, 63, 20 },  // quit dialog
  { 254,   20,  0, 20 },  // uncovered stone without mine neighbours
  { 255,   15,  0, 15 },  // background, command button captions
};

struct Segment {
  int16_t x1, y1, x2, y2;
  uint8_t colour;
};

static const Segment CounterPanelLines[] = {
  //  x1   y1   x2   y2  colour
  { 214,   9, 261,   9,  98 },
  { 214,  10, 214,  33,  98 },
  { 262,   9, 309,   9,  98 },
  { 262,  10, 262,  33,  98 },
  { 214,  34, 309,  34,  98 },
  { 214,  34, 214,  46,  98 },
  { 215,  33, 261,  33,  97 },
  { 261,  10, 261,  33,  97 },
  { 263,  33, 309,  33,  97 },
  { 309,  10, 309,  33,  97 },
  { 215,  46, 309,  46,  97 },
  { 309,  35, 309,  45,  97 },
};

static const Segment CommandButtonBars[] = {
  { 215, 151, 308, 162, 103 },  // " Neu"
  { 215, 165, 308, 176, 103 },  // "Optionen"
  { 215, 179, 308, 190, 103 },  // "Hilfe"
};

static const Segment CommandButtonLines[] = {
  { 214, 150, 309, 150, 105 },
  { 214, 151, 214, 163, 105 },
  { 214, 164, 309, 164, 105 },
  { 214, 165, 214, 177, 105 },
  { 214, 178, 309, 178, 105 },
  { 214, 179, 214, 191, 105 },
  { 215, 163, 309, 163, 104 },
  { 309, 151, 309, 162, 104 },
  { 215, 177, 309, 177, 104 },
  { 309, 165, 309, 176, 104 },
  { 215, 191, 309, 191, 104 },
  { 309, 179, 309, 190, 104 },
};

static const Segment BorderBars[] = {
  { 208,   7, 210, 150,  94 },
  {   7, 149, 210, 151,  94 },
};

static const Segment BorderLines[] = {
  { 207,   7, 207, 148,  95 },
  {   7, 148, 207, 148,  95 },
  {   7, 152, 211, 152,  93 },
  { 211,   7, 211, 152,  93 },
};

struct Caption {
  int16_t x, y;
  uint8_t colour;
  const char* text;
};

static const Caption PanelLabels[] = {
  { 219,   8,  97, "Bomben" },
  { 278,   8,  97, "Zeit" },
  { 220,  33,  97, "Punkte" },
};

static const Caption ButtonCaptions[] = {
  { 238, 163, 255, "Optionen" },
  { 248, 177, 255, "Hilfe" },
  { 246, 150, 255, " Neu" },
};

// Faces of a cube icon, in the order drawn, with their colours.
enum Face : uint8_t { Front, Top, Side };
struct IconFace {
  Face face;
  uint8_t colour;
};
static const IconFace IconFaces[3][3] = {
  { { Top, 102 }, { Side, 102 }, { Front, 101 } },  // icon 1: front highlighted
  { { Front, 102 }, { Side, 102 }, { Top, 101 } },  // icon 2: top highlighted
  { { Front, 102 }, { Top, 102 }, { Side, 101 } },  // icon 3: side highlighted
};
// clang-format on

void SetGamePalette() {
  for (const auto& e : GamePalette) SetRGBPalette(e.index, e.r, e.g, e.b);
}

void SetPanelTextStyle() {
  SetUserCharSize(100, 90, 100, 90);
  SetTextStyle(SmallFont, HorizDir, 0);
}

static void DrawSegments(const Segment* s, int n) {
  for (int i = 0; i < n; i++) {
    SetColor(s[i].colour);
    Line(s[i].x1, s[i].y1, s[i].x2, s[i].y2);
  }
}

static void DrawBars(const Segment* s, int n) {
  for (int i = 0; i < n; i++) {
    SetFillStyle(SolidFill, s[i].colour);
    Bar(s[i].x1, s[i].y1, s[i].x2, s[i].y2);
  }
}

static void DrawCaptions(const Caption* c, int n) {
  for (int i = 0; i < n; i++) {
    SetColor(c[i].colour);
    OutTextXY(c[i].x, c[i].y, c[i].text);
  }
}

#define COUNT(a) int(sizeof(a) / sizeof((a)[0]))

static void DrawIconFace(Face face, int d) {
  for (int i = 1; i <= 10; i++)
    for (int j = 1; j <= 10; j++) switch (face) {
        case Front: Line(3 * j + 16 + d, 2 * i + 166, 3 * j + 17 + d, 2 * i + 166); break;
        case Top: Line(3 * j + 2 * i + 14 + d, 169 - i, 3 * j + 2 * i + 15 + d, 169 - i); break;
        case Side: Line(2 * j + 44 + d, 2 * i + 167 - j, 2 * j + 45 + d, 2 * i + 167 - j); break;
      }
}

void DrawMainScreen() {
  SetPanelTextStyle();
  SetGamePalette();
  SetFillStyle(SolidFill, 96);
  Bar(215, 10, 308, 45);
  DrawSegments(CounterPanelLines, COUNT(CounterPanelLines));
  DrawCaptions(PanelLabels, COUNT(PanelLabels));
  DrawMinesCounter();
  DrawTimeCounter();
  DrawPointsCounter();
  DrawHourglass();
  for (int n = 0; n < 3; n++)
    for (const auto& f : IconFaces[n]) {
      SetColor(f.colour);
      DrawIconFace(f.face, 66 * n);
    }
  DrawSelectionFrame(1, 103, 104);
  DrawBars(CommandButtonBars, COUNT(CommandButtonBars));
  DrawSegments(CommandButtonLines, COUNT(CommandButtonLines));
  DrawCaptions(ButtonCaptions, COUNT(ButtonCaptions));
  DrawBars(BorderBars, COUNT(BorderBars));
  DrawSegments(BorderLines, COUNT(BorderLines));
  SetFillStyle(SolidFill, 121);
  Bar(215, 50, 235, 145);
  SetColor(122);
  Rectangle(214, 49, 236, 146);
  SetColor(123);
  Line(215, 146, 236, 146);
  Line(236, 50, 236, 146);
  static const PointType ArrowUp[] = {{225, 52}, {216, 61}, {234, 61}, {225, 52}};
  static const PointType ArrowDown[] = {{225, 144}, {216, 135}, {234, 135}, {225, 144}};
  SetFillStyle(SolidFill, 122);
  SetColor(123);
  FillPoly(4, ArrowUp);
  FillPoly(4, ArrowDown);
  DrawLayerIndicator();
  SetTextStyle(TriplexFont, HorizDir, 0);
  SetUserCharSize(80, 199, 80, 199);
  int h = TextHeight("H");
  const std::string word = "Ebene";
  for (int i = 1; i <= 5; i++) OutTextXY(239, 55 + i * h, word.substr(size_t(i - 1), 1));
  SetPanelTextStyle();
}

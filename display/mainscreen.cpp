// The static main screen: counter panel, labels,
// cube icons, selection frame, command buttons, play-field border and the
// layer panel with its arrows and the word "Ebene".
#include <string>

#include "display/display.h"
#include "display/layout.h"
#include "display/palette.h"
#include "platform/graph.h"

using namespace graph;

// clang-format off
struct Segment {
  // The ends of a line for DrawSegments, but two opposite corners of a filled bar for DrawBars.
  int16_t x1, y1, x2, y2;
  uint8_t colour;
};

static const Segment CounterPanelLines[] = {
  //  x1   y1   x2   y2  colour
  { 214,   9, 261,   9,  PanelLight },
  { 214,  10, 214,  33,  PanelLight },
  { 262,   9, 309,   9,  PanelLight },
  { 262,  10, 262,  33,  PanelLight },
  { 214,  34, 309,  34,  PanelLight },
  { 214,  34, 214,  46,  PanelLight },
  { 215,  33, 261,  33,  PanelShadow },
  { 261,  10, 261,  33,  PanelShadow },
  { 263,  33, 309,  33,  PanelShadow },
  { 309,  10, 309,  33,  PanelShadow },
  { 215,  46, 309,  46,  PanelShadow },
  { 309,  35, 309,  45,  PanelShadow },
};

// These are the same rectangles as the press areas, so moving a button in layout.h moves its face
// too, but not the edge lines and captions below.
static const ScreenRect CommandButtonFaces[] = { layout::NewButton, layout::OptionsButton, layout::HelpButton };

static const Segment CommandButtonLines[] = {
  { 214, 150, 309, 150, ButtonLight },
  { 214, 151, 214, 163, ButtonLight },
  { 214, 164, 309, 164, ButtonLight },
  { 214, 165, 214, 177, ButtonLight },
  { 214, 178, 309, 178, ButtonLight },
  { 214, 179, 214, 191, ButtonLight },
  { 215, 163, 309, 163, ButtonShadow },
  { 309, 151, 309, 162, ButtonShadow },
  { 215, 177, 309, 177, ButtonShadow },
  { 309, 165, 309, 176, ButtonShadow },
  { 215, 191, 309, 191, ButtonShadow },
  { 309, 179, 309, 190, ButtonShadow },
};

// Each band is three pixels thick and fits between the inner and outer lines: 208 to 210 lies
// between the lines at x 207 and 211.
static const Segment BorderBars[] = {
  { 208,   7, 210, 150,  BorderBand },
  {   7, 149, 210, 151,  BorderBand },
};

static const Segment BorderLines[] = {
  { 207,   7, 207, 148,  BorderInner },
  {   7, 148, 207, 148,  BorderInner },
  {   7, 152, 211, 152,  BorderOuter },
  { 211,   7, 211, 152,  BorderOuter },
};

struct Caption {
  int16_t x, y;
  uint8_t colour;
  const char* text;
};

static const Caption PanelLabels[] = {
  { 219,   8,  PanelShadow, "Bomben" },
  { 278,   8,  PanelShadow, "Zeit" },
  { 220,  33,  PanelShadow, "Punkte" },
};

static const Caption ButtonCaptions[] = {
  { 238, 163, Background, "Optionen" },
  { 248, 177, Background, "Hilfe" },
  { 246, 150, Background, " Neu" },
};

// Faces of a cube icon, in the order drawn, with their colours.
enum Face : uint8_t { Front, Top, Side };
struct IconFacePaint {
  Face face;
  uint8_t colour;
};
// Neighbouring faces share their edge pixels: row 1 of Front and row 1 of Top both lie on y 168
// from x 19. The face drawn last keeps the shared edges, so the highlighted one comes last.
static const IconFacePaint IconFaces[3][3] = {
  { { Top,   IconFace }, { Side, IconFace }, { Front, IconHighlight } },  // icon 1: front highlighted
  { { Front, IconFace }, { Side, IconFace }, { Top,   IconHighlight } },  // icon 2: top highlighted
  { { Front, IconFace }, { Top,  IconFace }, { Side,  IconHighlight } },  // icon 3: side highlighted
};
// clang-format on

void SetPanelTextStyle() {
  SetUserCharSize(100, 90, 100, 90);
  SetTextStyle(SmallFont, HorizDir, 0);
}

void FillArea(const ScreenRect& r, int colour) {
  SetFillStyle(SolidFill, colour);
  Bar(r.x1, r.y1, r.x2, r.y2);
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

// The argument must be a real array; for a pointer the division would give a wrong count.
#define COUNT(a) int(sizeof(a) / sizeof((a)[0]))

// Fills a face with a 10 x 10 pattern of two-pixel dashes, slanted for Top and Side; d shifts the
// whole icon to the right. Without a shift, Front covers x 19 to 47 and y 168 to 186.
static void DrawIconFace(Face face, int d) {
  for (int i = 1; i <= 10; i++)
    for (int j = 1; j <= 10; j++) switch (face) {
        case Front: Line(3 * j + 16 + d, 2 * i + 166, 3 * j + 17 + d, 2 * i + 166); break;
        case Top: Line(3 * j + 2 * i + 14 + d, 169 - i, 3 * j + 2 * i + 15 + d, 169 - i); break;
        case Side: Line(2 * j + 44 + d, 2 * i + 167 - j, 2 * j + 45 + d, 2 * i + 167 - j); break;
      }
}

// Paints from back to front: a panel's face comes before its lines, labels and counters, because a
// later bar would cover them. FillSandTables must have run before this, since DrawHourglass needs
// the row ends.
void DrawMainScreen() {
  SetPanelTextStyle();
  SetGamePalette();
  SetFillStyle(SolidFill, PanelFace);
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
  DrawSelectionFrame(1, SelectionOuter, SelectionInner);
  for (const auto& b : CommandButtonFaces) FillArea(b, ButtonFace);
  DrawSegments(CommandButtonLines, COUNT(CommandButtonLines));
  DrawCaptions(ButtonCaptions, COUNT(ButtonCaptions));
  DrawBars(BorderBars, COUNT(BorderBars));
  DrawSegments(BorderLines, COUNT(BorderLines));
  SetFillStyle(SolidFill, LayerFace);
  Bar(215, 50, 235, 145);
  SetColor(LayerLight);
  Rectangle(214, 49, 236, 146);
  // Redraws the bottom and right edges over the light rectangle, which gives the panel its raised
  // look.
  SetColor(LayerShadow);
  Line(215, 146, 236, 146);
  Line(236, 50, 236, 146);
  // The first point is repeated at the end to close the triangle, hence the count of 4.
  static const PointType ArrowUp[] = {{225, 52}, {216, 61}, {234, 61}, {225, 52}};
  static const PointType ArrowDown[] = {{225, 144}, {216, 135}, {234, 135}, {225, 144}};
  SetFillStyle(SolidFill, LayerLight);
  SetColor(LayerShadow);
  FillPoly(4, ArrowUp);
  FillPoly(4, ArrowDown);
  // Has to run while the small font is still set, as it changes only the character size. It also
  // leaves LayerShadow as the drawing colour, in which the word below is written.
  DrawLayerIndicator();
  SetTextStyle(TriplexFont, HorizDir, 0);
  SetUserCharSize(80, 199, 80, 199);
  // Measured only after the font and scale are set, because the height spaces the letters: they
  // stand at y 55 + h to 55 + 5h.
  int h = TextHeight("H");
  const std::string word = "Ebene";
  for (int i = 1; i <= 5; i++) OutTextXY(239, 55 + i * h, word.substr(size_t(i - 1), 1));
  // Goes back to the small font, since DrawStoneNumber and DrawLayerIndicator write in whatever
  // font is current.
  SetPanelTextStyle();
}

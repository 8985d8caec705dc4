// The game palette's RGB values, keyed by the colours of palette.h (whose
// comments say what each is used for).
#include "display/display.h"
#include "display/palette.h"
#include "platform/graph.h"

// Pairs colour indexes with red, green and blue parts from 0 to 63, and SetGamePalette loads them
// into the display's palette. Names that share an index share one row, so changing PanelLight also
// changes the face of numbered stones. StoneNumberBase has no row, because stone numbers start at
// 1 and so use 115 upwards. The three stream entries start with the same values as Background,
// which keeps the stream invisible until HourglassTick recolours them.
struct PaletteEntry {
  GameColour index;
  uint8_t r, g, b;
};

// clang-format off
static const PaletteEntry GamePalette[] = {
  // colour               R   G   B
  { StoneFace,           40, 40, 40 },
  { StoneShadow,         30, 30, 30 },
  { StoneLight,          50, 50, 50 },
  { BorderOuter,         20,  0, 30 },
  { BorderBand,          30,  0, 40 },
  { BorderInner,         40,  0, 50 },
  { PanelFace,           40, 40, 40 },
  { PanelShadow,         30, 30, 30 },
  { PanelLight,          50, 50, 50 },  // also NumberedStoneFace
  { SegmentLit,          63,  0,  0 },  // also ButtonCross
  { SegmentUnlit,        45, 40, 40 },
  { IconHighlight,       63,  0,  0 },
  { IconFace,            43,  0,  0 },
  { ButtonFace,           0, 35,  0 },  // also SelectionOuter
  { ButtonShadow,         0, 25,  0 },  // also SelectionInner
  { ButtonLight,          0, 45,  0 },
  { MineCross,           63,  0,  0 },
  { DialogText,          60, 60,  0 },
  { OptionsText,         50,  0,  0 },
  { DialogBackground,     0,  0, 40 },
  { ImageLight,          60, 60, 60 },
  { ImageDark,            0,  0,  0 },
  { StoneNumber1,         0, 40,  0 },
  { StoneNumber2,         0,  0, 50 },
  { StoneNumber3,        50,  0,  0 },
  { StoneNumber4,        63, 44,  0 },
  { StoneNumber5,        63, 28, 28 },
  { StoneNumberHigh,     63,  0,  0 },
  { LayerFace,           30, 30, 50 },
  { LayerLight,          40, 40, 60 },
  { LayerShadow,         20, 20, 40 },
  { StandInner,          23, 13,  0 },
  { StandShade2,         24, 14,  0 },
  { StandShade3,         25, 15,  0 },
  { StandShade4,         26, 16,  0 },
  { StandOuter,          27, 17,  0 },
  { Glass,               30, 30, 30 },
  { Sand,                40, 30,  0 },
  { SandDarker,          39, 29,  0 },
  { SandDarkest,         38, 28,  0 },
  { Stream,              15,  0, 15 },  // hidden until the clock runs
  { Stream2,             15,  0, 15 },
  { Stream3,             15,  0, 15 },
  { PointsInTable,       10, 40, 10 },
  { QuitRope,            30, 20,  0 },
  { QuitSignFrame,       40, 40, 40 },
  { QuitSignFace,         0,  0, 40 },
  { QuitBoard,           35, 35, 35 },
  { QuitSignText,        60, 60, 30 },
  { QuitBoxMarks,        30, 30, 30 },
  { QuitQuestion,        63, 20, 20 },
  { QuitNo,              20, 63, 20 },
  { EmptyStone,          20,  0, 20 },
  { Background,          15,  0, 15 },
};
// clang-format on

void SetGamePalette() {
  // Indexes without a row keep the colour they had. Pixels store an index, so loading the table
  // recolours what is already on the screen without redrawing it. A call during a game also hides
  // the stream until the next tick and undoes a changed Background entry.
  for (const auto& e : GamePalette) graph::SetRGBPalette(e.index, e.r, e.g, e.b);
}

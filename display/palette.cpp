// The game palette: every entry the game screen draws with, and what it
// is used for (the names are in palette.h).
#include "display/display.h"
#include "display/palette.h"
#include "platform/graph.h"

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
// clang-format on

void SetGamePalette() {
  for (const auto& e : GamePalette) graph::SetRGBPalette(e.index, e.r, e.g, e.b);
}

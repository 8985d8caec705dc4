// Where things stand on the main screen: the regions a left click presses,
// the rectangle the dialogs cover, and the geometry of a stone of the
// shown layer. The drawing, the play loop's press tests and the board
// review all take them from here.
#pragma once
#include <cstdint>

struct ScreenRect {
  int16_t x1, y1, x2, y2;  // both corners included
  constexpr bool HasX(int x) const { return x >= x1 && x <= x2; }
  constexpr bool HasY(int y) const { return y >= y1 && y <= y2; }
  constexpr bool Has(int x, int y) const { return HasX(x) && HasY(y); }
};

namespace layout {

// clang-format off
// Press areas of the main screen (the command buttons' and the axis
// buttons' areas are also the faces drawn for them).
//                                        x1   y1   x2   y2
constexpr ScreenRect ArrowUp          = { 216,  52, 234,  61 };  // layer higher
constexpr ScreenRect ArrowDown        = { 216, 134, 234, 143 };  // layer deeper
constexpr ScreenRect NewButton        = { 215, 151, 308, 162 };  // " Neu"
constexpr ScreenRect OptionsButton    = { 215, 165, 308, 176 };  // "Optionen"
constexpr ScreenRect HelpButton       = { 215, 179, 308, 190 };  // "Hilfe"
constexpr ScreenRect AxisButton[4]    = {
  {},
                                        {   9, 155,  73, 190 },  // view axis 1
                                        {  77, 155, 141, 190 },  // view axis 2
                                        { 145, 155, 210, 190 },  // view axis 3
};
// The layer view, covered by every dialog.
constexpr ScreenRect Dialog           = {   8,   8, 205, 146 };
// The layer column of the layer panel: one segment per layer, layer 1 at
// the top; the layer's number is written from LayerNumberX.
constexpr ScreenRect LayerColumn      = { 216,  63, 234, 133 };
// "Optionen" and "Hilfe", crossed out while a lost board is reviewed.
constexpr ScreenRect CrossedButtons   = { 215, 165, 308, 190 };
// clang-format on
constexpr int LayerColumnHeight = LayerColumn.y2 - LayerColumn.y1;  // 70, split among the layers
constexpr int LayerNumberX = 220;
constexpr int LayerNumberY = 60;  // the first layer's number stands above its segment's top

// The press tests ask first for the column or row a group of areas shares.
static_assert(ArrowUp.x1 == ArrowDown.x1 && ArrowUp.x2 == ArrowDown.x2);
static_assert(NewButton.x1 == OptionsButton.x1 && NewButton.x2 == HelpButton.x2);
static_assert(AxisButton[1].y1 == AxisButton[3].y1 && AxisButton[2].y2 == AxisButton[3].y2);

// Stone (x, y) of the shown layer occupies this box, on a pitch of 20 x 14
// pixels; the gaps between boxes (two columns, one row) are background.
constexpr int StonePitchX = 20, StonePitchY = 14;
constexpr ScreenRect StoneBox(int x, int y) {
  return {int16_t(StonePitchX * x - 12), int16_t(StonePitchY * y - 6), int16_t(StonePitchX * x + 5),
          int16_t(StonePitchY * y + 6)};
}

// The stone under the cursor at mouse position (mouseX, mouseY): the
// cross's centre lies one pixel left of and above the mouse position, and
// the stone hit is the one under that centre. A column or row 0 is none:
// a gap between stones, or left of or above the first.
struct StoneCell {
  int x, y;
  bool operator==(const StoneCell&) const = default;
};
constexpr int StoneColumnAt(int mouseX) {
  int u = (mouseX + 11) / StonePitchX;
  return u > 0 && (mouseX + 11) % StonePitchX > 17 ? 0 : u;
}
constexpr int StoneRowAt(int mouseY) {
  int v = (mouseY + 5) / StonePitchY;
  return v > 0 && (mouseY + 5) % StonePitchY > 12 ? 0 : v;
}
constexpr StoneCell StoneAt(int mouseX, int mouseY) { return {StoneColumnAt(mouseX), StoneRowAt(mouseY)}; }
// The mouse in the middle of stone (x, y)'s box: a position that hits it.
constexpr StoneCell StoneMiddle(int x, int y) {
  return {(StoneBox(x, y).x1 + StoneBox(x, y).x2 + 1) / 2, (StoneBox(x, y).y1 + StoneBox(x, y).y2) / 2};
}

// The hit test and the boxes agree: every mouse position hits exactly the
// stone whose box holds the cross's centre, and a gap hits none.
constexpr bool HitTestMatchesBoxes() {
  for (int m = 0; m < 320; m++) {
    int u = StoneColumnAt(m), inBox = 0;
    for (int x = 1; x <= 16; x++)
      if (StoneBox(x, 1).HasX(m - 1)) inBox = x;
    if (u != inBox) return false;
  }
  for (int m = 0; m < 200; m++) {
    int v = StoneRowAt(m), inBox = 0;
    for (int y = 1; y <= 14; y++)
      if (StoneBox(1, y).HasY(m - 1)) inBox = y;
    if (v != inBox) return false;
  }
  return true;
}
static_assert(HitTestMatchesBoxes());
constexpr bool EveryMiddleHitsItsStone() {
  for (int x = 1; x <= 10; x++)
    for (int y = 1; y <= 10; y++)
      if (!(StoneAt(StoneMiddle(x, y).x, StoneMiddle(x, y).y) == StoneCell{x, y})) return false;
  return true;
}
static_assert(EveryMiddleHitsItsStone());

// The face of a covered stone, inside its light and shadow edges.
constexpr ScreenRect StoneFace(int x, int y) {
  return {int16_t(StonePitchX * x - 11), int16_t(StonePitchY * y - 5), int16_t(StonePitchX * x + 4),
          int16_t(StonePitchY * y + 5)};
}
// Where the mine images are put on stone (x, y).
constexpr int StoneImageX(int x) { return StonePitchX * x - 9; }
constexpr int StoneImageY(int y) { return StonePitchY * y - 4; }
// Where a stone's number is written (two characters, right-aligned).
constexpr int StoneTextX(int x) { return StonePitchX * x - 9; }
constexpr int StoneTextY(int y) { return StonePitchY * y - 7; }

}  // namespace layout

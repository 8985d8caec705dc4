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
// "Optionen" and "Hilfe", crossed out while a lost board is reviewed.
constexpr ScreenRect CrossedButtons   = { 215, 165, 308, 190 };
// clang-format on

// The press tests ask first for the column or row a group of areas shares.
static_assert(ArrowUp.x1 == ArrowDown.x1 && ArrowUp.x2 == ArrowDown.x2);
static_assert(NewButton.x1 == OptionsButton.x1 && NewButton.x2 == HelpButton.x2);
static_assert(AxisButton[1].y1 == AxisButton[3].y1 && AxisButton[2].y2 == AxisButton[3].y2);

// Stone (x, y) of the shown layer occupies this box; the gaps between
// boxes are background.
constexpr ScreenRect StoneBox(int x, int y) {
  return {int16_t(20 * x - 12), int16_t(14 * y - 6), int16_t(20 * x + 5), int16_t(14 * y + 6)};
}
// The face of a covered stone, inside its light and shadow edges.
constexpr ScreenRect StoneFace(int x, int y) {
  return {int16_t(20 * x - 11), int16_t(14 * y - 5), int16_t(20 * x + 4), int16_t(14 * y + 5)};
}
// Where the mine images are put on stone (x, y).
constexpr int StoneImageX(int x) { return 20 * x - 9; }
constexpr int StoneImageY(int y) { return 14 * y - 4; }
// Where a stone's number is written (two characters, right-aligned).
constexpr int StoneTextX(int x) { return 20 * x - 9; }
constexpr int StoneTextY(int y) { return 14 * y - 7; }

}  // namespace layout

// What a player reads off the game screen (a 64,000-byte screen dump),
// from the game's description of the counters and the layer column, not
// from the drawing code: the places and segments of the seven-segment
// counters, and the segment of the layer shown.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace screen {

inline int At(const std::vector<uint8_t>& vram, int x, int y) { return vram[size_t(y * 320 + x)]; }

// clang-format off
// A counter's digit positions: position i has its left column at
// x0 + step * i, its top row at y0 and its right column at x0 + w.
struct CounterPlace { int positions, x0, step, y0, w; };
//                                     positions  x0  step  y0   w
constexpr CounterPlace MinesCounter  = {       3, 218,  13, 22, 10 };
constexpr CounterPlace TimeCounter   = {       4, 268,  10, 22,  7 };
constexpr CounterPlace PointsCounter = {       5, 259,  10, 36,  7 };
// The lit segments of each symbol: top, upper left, upper right, middle,
// lower left, lower right, bottom.
struct Symbol { char c; const char* lit; };
constexpr Symbol Symbols[] = {
  {'0', "1110111"}, {'1', "0010010"}, {'2', "1011101"}, {'3', "1011011"}, {'4', "0111010"},
  {'5', "1101011"}, {'6', "1101111"}, {'7', "1010010"}, {'8', "1111111"}, {'9', "1111011"},
  {'-', "0001000"}, {' ', "0000000"},
};
// clang-format on
constexpr int Unlit = 100;

// The text a counter shows, a character a position: a digit, '-' or ' ';
// '?' where the segments make no symbol or a segment is neither lit nor
// unlit.
inline std::string CounterText(const std::vector<uint8_t>& vram, const CounterPlace& c) {
  std::string text;
  for (int i = 0; i < c.positions; i++) {
    int x0 = c.x0 + c.step * i, y0 = c.y0, w = c.w;
    // The middle pixel of each segment, in the order of the table.
    const int middle[7][2] = {{x0 + w / 2, y0}, {x0, y0 + 2},     {x0 + w, y0 + 2}, {x0 + w / 2, y0 + 4},
                              {x0, y0 + 6},     {x0 + w, y0 + 6}, {x0 + w / 2, y0 + 8}};
    std::string lit;
    for (const auto& m : middle) {
      int colour = At(vram, m[0], m[1]);
      lit += colour == Unlit ? '0' : colour == 99 || colour == 142 ? '1' : '?';
    }
    char shown = '?';
    for (const auto& s : Symbols)
      if (lit == s.lit) shown = s.c;
    text += shown;
  }
  return text;
}

// The rows of the layer column (x 216..234, y 63..133) in the current
// layer's colour, read at its left and right edge, where no digit of the
// layer number reaches: {first, last}, or {0, 0} when none or the edges
// differ.
struct Rows {
  int first, last;
  bool operator==(const Rows&) const = default;
  friend std::ostream& operator<<(std::ostream& o, const Rows& r) { return o << "y " << r.first << ".." << r.last; }
};
inline Rows LitLayerRows(const std::vector<uint8_t>& vram) {
  Rows r{0, 0};
  for (int y = 63; y <= 133; y++) {
    bool left = At(vram, 216, y) == 122, right = At(vram, 234, y) == 122;
    if (left != right) return {0, 0};
    if (!left) continue;
    if (r.first == 0) r.first = y;
    r.last = y;
  }
  return r;
}
// Layer L's segment with ten layers: y 56 + 7L .. 63 + 7L.
constexpr Rows TenLayerSegment(int L) { return {56 + 7 * L, 63 + 7 * L}; }

}  // namespace screen

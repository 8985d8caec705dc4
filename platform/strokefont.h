// The stroked-font engine: glyphs as polylines in font units, scaled by
// the user character size, placed by their top left corner.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace strokefont {

struct Point {
  double x, y;
};

struct Glyph {
  bool present = false;
  double advance = 0;                     // units
  std::vector<std::vector<Point>> strokes;  // units, y down from the top line
};

struct Font {
  std::string internalName;
  double height = 0;  // top line to base line, units
  Glyph glyphs[256];
};

// Adds glyphs in the compact stroke notation of our data tables: each a
// code, an advance in columns and its polylines as strings of
// two-character points (a column and a row, each a base-36 digit)
// separated by blanks; a single point is a dot. The grid gives a column's
// width and each row's height in font units, so that glyphs can be placed
// on the pixels of the sizes they are drawn at (see font_small.cpp).
struct GlyphSource {
  uint8_t code;
  uint8_t advance;  // columns
  const char* strokes;
};
struct Grid {
  double column;
  double rows[36];
};
void AddGlyphs(Font& font, const Grid& grid, const GlyphSource* glyphs, int count);

// Fonts made from integer point lists: code, advance, point count, then
// x, y pairs; a pair (-128, 0) lifts the pen.
Font BuildFontFromPoints(const char* name, double height, const int16_t* data, int length);

const Font& SmallFontData();
const Font& TriplexFontData();
const Font& SansSerifFontData();

// Drawing helpers used by the graphics layer.
double TextWidthUnits(const Font& font, const std::string& text);

}  // namespace strokefont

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

// Loads a font from the compact stroke notation used by our data tables:
// each glyph a code, an advance in half units and its polylines as
// strings of two-character points (x and y as base-36 digits) separated
// by blanks.
struct GlyphSource {
  uint8_t code;
  uint8_t advance2;
  const char* strokes;
};
Font BuildFont(const char* name, double height, const GlyphSource* glyphs, int count);

// Fonts made from integer point lists: code, advance, point count, then
// x, y pairs; a pair (-128, 0) lifts the pen.
Font BuildFontFromPoints(const char* name, double height, const int16_t* data, int length);

const Font& SmallFontData();
const Font& TriplexFontData();
const Font& SansSerifFontData();

// Drawing helpers used by the graphics layer.
double TextWidthUnits(const Font& font, const std::string& text);

}  // namespace strokefont

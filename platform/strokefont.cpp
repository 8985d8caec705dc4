/*
 * Fills a font's glyph table from either compact stroke strings or integer point lists, and sums
 * advances to measure text. Both builders collect points in a line and store it as a stroke when
 * the pen lifts or the glyph ends.
 */
#include "platform/strokefont.h"

namespace strokefont {

// The result stays within 0 to 35, which also keeps it a valid index into Grid::rows; other
// characters give 0.
static int Digit36(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 0;
}

void AddGlyphs(Font& f, const Grid& grid, const GlyphSource* glyphs, int count) {
  for (int i = 0; i < count; i++) {
    Glyph& g = f.glyphs[glyphs[i].code];
    g.present = true;
    g.advance = glyphs[i].advance * grid.column;
    std::vector<Point> line;
    for (const char* p = glyphs[i].strokes; *p;) {
      if (*p == ' ') {
        if (!line.empty()) g.strokes.push_back(line);
        line.clear();
        p++;
        continue;
      }
      if (!p[1]) break;
      // With a column width of 2, "a3" becomes x = 10 * 2 = 20 and y = rows[3].
      line.push_back({Digit36(p[0]) * grid.column, grid.rows[Digit36(p[1])]});
      p += 2;
    }
    if (!line.empty()) g.strokes.push_back(line);
  }
}

Font BuildFontFromPoints(const char* name, double height, const int16_t* data, int length) {
  Font f;
  f.internalName = name;
  f.height = height;
  int i = 0;
  while (i + 2 < length) {
    int code = data[i], advance = data[i + 1], n = data[i + 2];
    i += 3;
    Glyph& g = f.glyphs[code & 255];
    g.present = true;
    g.advance = advance;
    std::vector<Point> line;
    // Pen lifts count towards n too, and the length check stops a list that is cut short.
    for (int k = 0; k < n && i + 1 < length; k++, i += 2) {
      if (data[i] == -128) {
        if (!line.empty()) g.strokes.push_back(line);
        line.clear();
        continue;
      }
      line.push_back({double(data[i]), double(data[i + 1])});
    }
    if (!line.empty()) g.strokes.push_back(line);
  }
  return f;
}

double TextWidthUnits(const Font& font, const std::string& text) {
  double w = 0;
  const Glyph& blank = font.glyphs[uint8_t(' ')];
  for (unsigned char c : text) w += font.glyphs[c].present ? font.glyphs[c].advance : blank.advance;
  return w;
}

}  // namespace strokefont

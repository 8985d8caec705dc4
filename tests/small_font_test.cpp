// Our Small font glyph by glyph, at each size the game draws it: a
// committed picture of every glyph, no two alike, dots and umlauts apart
// from their letters, counters closed, slanted strokes slanted, strokes one
// pixel wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/graph.h"
#include "tests/golden.h"
#include "tests/support.h"

using namespace graph;

namespace {

// A glyph drawn alone at the top left of a clear screen: the rows from the
// top of the text down, the columns of its advance (more where ink
// reaches beyond).
struct Bitmap {
  int width = 0;
  std::vector<std::string> rows;
  bool At(int x, int y) const {
    return y >= 0 && y < int(rows.size()) && x >= 0 && x < width && rows[size_t(y)][size_t(x)] == '#';
  }
};

const int Rows = 20;

Bitmap Draw(uint8_t c, int divY) {
  SetTextStyle(SmallFont, HorizDir, 0);
  SetUserCharSize(100, 90, 100, divY);
  std::memset(ScreenMemory(), 0, ScreenBytes);
  SetColor(1);
  std::string text(1, char(c));
  OutTextXY(0, 0, text);
  Bitmap b;
  b.width = TextWidth(text);
  for (int y = 0; y < Rows; y++)
    for (int x = 0; x < 40; x++)
      if (support::Pixel(x, y)) b.width = std::max(b.width, x + 1);
  for (int y = 0; y < Rows; y++) {
    std::string r;
    for (int x = 0; x < b.width; x++) r += support::Pixel(x, y) ? '#' : '.';
    b.rows.push_back(r);
  }
  return b;
}

// The characters of the game's texts at a size, each once, blank left out.
std::string Letters(const std::string& utf8) {
  std::set<uint8_t> s;
  for (unsigned char c : cp437::FromUtf8(utf8))
    if (c != ' ') s.insert(c);
  return std::string(s.begin(), s.end());
}

struct Size {
  int divY;  // user size 100/90 x 100/divY
  std::string glyphs;
};

// Where the game draws Small, with what: at 100/90 the panel, the options,
// the help and a layer key's name, which can be any key, so every glyph.
const std::vector<Size>& Sizes() {
  static const std::vector<Size> sizes = [] {
    std::string all;
    for (int c = 33; c < 127; c++) all += char(c);
    all += Letters("äöüÄÖÜß");
    return std::vector<Size>{
        {90, all},
        {110, "0123456789"},                                   // the layer number
        {80, Letters("Return => JAAAAAA Esc    => Nöööööö")},  // the quit dialog's answers
        {60, Letters("Wollen Sie das          ??")},           // its question
        {50, Letters("WIRKLICH")},
    };
  }();
  return sizes;
}

std::string Name(uint8_t c) {
  char t[32];
  std::snprintf(t, sizeof t, "'%s' %d", cp437::ToUtf8(std::string(1, char(c))).c_str(), c);
  return t;
}

class SmallFont : public ::testing::Test {
 protected:
  void SetUp() override { support::StartGraphics(); }
};

// Each glyph as a picture a reviewer reads in a diff: '#' ink, '.' blank,
// rows from the top of the text to the lowest row ink reaches at this size.
TEST_F(SmallFont, EveryGlyphAtEachSizeLooksAsCommitted) {
  for (const auto& size : Sizes()) {
    std::vector<Bitmap> glyphs;
    int lowest = 0;
    for (uint8_t c : size.glyphs) {
      glyphs.push_back(Draw(c, size.divY));
      for (int y = 0; y < Rows; y++)
        if (glyphs.back().rows[size_t(y)].find('#') != std::string::npos) lowest = std::max(lowest, y);
    }
    std::string text = "# Small at user size 100/90 x 100/" + std::to_string(size.divY) +
                       ": each glyph alone, its rows from the top of the text, the columns of its advance\n";
    for (size_t i = 0; i < glyphs.size(); i++) {
      text += "\n";
      text += Name(uint8_t(size.glyphs[i]));
      for (int y = 0; y <= lowest; y++) {
        char row[16];
        std::snprintf(row, sizeof row, "\n%2d ", y);
        text += row;
        text += glyphs[i].rows[size_t(y)];
      }
      text += "\n";
    }
    golden::ExpectText("small-font-" + std::to_string(size.divY), text);
  }
}

// Pixels in which two glyphs differ, the second shifted by dx columns.
int Difference(const Bitmap& a, const Bitmap& b, int dx) {
  int n = 0;
  for (int y = 0; y < Rows; y++)
    for (int x = std::min(0, dx); x < std::max(a.width, b.width + dx); x++) n += a.At(x, y) != b.At(x - dx, y);
  return n;
}

// However two glyphs of one size are laid side by side, they differ in at
// least two pixels: 1, l, I and i, O and 0, the comma and the full stop.
TEST_F(SmallFont, NoTwoGlyphsOfOneSizeAlike) {
  for (const auto& size : Sizes()) {
    std::vector<Bitmap> glyphs;
    for (uint8_t c : size.glyphs) glyphs.push_back(Draw(c, size.divY));
    for (size_t i = 0; i < glyphs.size(); i++)
      for (size_t j = i + 1; j < glyphs.size(); j++) {
        int least = INT_MAX;
        for (int dx = -glyphs[j].width; dx <= glyphs[i].width; dx++)
          least = std::min(least, Difference(glyphs[i], glyphs[j], dx));
        EXPECT_GE(least, 2) << "100/" << size.divY << ": " << Name(uint8_t(size.glyphs[i])) << " and "
                            << Name(uint8_t(size.glyphs[j]));
      }
  }
}

// The rows that hold ink, as runs of consecutive rows.
std::vector<std::pair<int, int>> InkedRows(const Bitmap& b) {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < Rows; y++) {
    if (b.rows[size_t(y)].find('#') == std::string::npos) continue;
    if (!runs.empty() && runs.back().second == y - 1)
      runs.back().second = y;
    else
      runs.push_back({y, y});
  }
  return runs;
}

// A dot or an umlaut keeps a blank row between itself and its letter at
// every size letters are drawn, and an umlaut's two dots a blank column.
TEST_F(SmallFont, DotsAndUmlautsStandApartFromTheirLetters) {
  for (int divY : {90, 80, 60, 50})
    for (uint8_t c : cp437::FromUtf8("ijäöüÄÖÜ")) {
      SCOPED_TRACE("100/" + std::to_string(divY) + " " + Name(c));
      Bitmap b = Draw(c, divY);
      auto runs = InkedRows(b);
      ASSERT_EQ(runs.size(), 2u);
      if (c == 'i' || c == 'j') continue;
      const std::string& top = b.rows[size_t(runs[0].first)];
      int dots = 0;
      for (size_t x = 0; x < top.size(); x++) dots += top[x] == '#' && (x == 0 || top[x - 1] == '.');
      EXPECT_EQ(dots, 2);
    }
}

// The blank areas a glyph closes in (neighbours across edges only, so ink
// touching at a corner closes); for each its lowest row.
std::vector<int> Counters(const Bitmap& b) {
  int w = b.width + 2, h = Rows + 2;
  std::vector<int> seen(size_t(w * h), 0);
  auto blank = [&](int x, int y) { return !b.At(x - 1, y - 1); };
  std::vector<int> lowest;
  for (int start = 0; start < w * h; start++) {
    if (seen[size_t(start)] || !blank(start % w, start / w)) continue;
    std::vector<int> stack = {start};
    seen[size_t(start)] = 1;
    bool open = false;
    int low = 0;
    while (!stack.empty()) {
      int p = stack.back(), x = p % w, y = p / w;
      stack.pop_back();
      open = open || x == 0 || y == 0 || x == w - 1 || y == h - 1;
      low = std::max(low, y - 1);
      for (auto [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[size_t(ny * w + nx)] && blank(nx, ny)) {
          seen[size_t(ny * w + nx)] = 1;
          stack.push_back(ny * w + nx);
        }
    }
    if (!open) lowest.push_back(low);
  }
  return lowest;
}

// 8 has two closed counters, 0 one, 6 one below its middle and 9 one
// above it, at both sizes digits are drawn; the letters with a bowl keep
// it closed.
TEST_F(SmallFont, CountersAreClosed) {
  for (int divY : {110, 90}) {
    SCOPED_TRACE("100/" + std::to_string(divY));
    int middle = 0;
    for (const auto& [first, last] : InkedRows(Draw('8', divY))) middle = (first + last) / 2;
    EXPECT_EQ(Counters(Draw('8', divY)).size(), 2u);
    EXPECT_EQ(Counters(Draw('0', divY)).size(), 1u);
    auto six = Counters(Draw('6', divY)), nine = Counters(Draw('9', divY));
    ASSERT_EQ(six.size(), 1u);
    ASSERT_EQ(nine.size(), 1u);
    EXPECT_GT(six[0], middle);
    EXPECT_LE(nine[0], middle);
  }
  for (uint8_t c : std::string("ADOPQRabdegopq")) EXPECT_EQ(Counters(Draw(c, 90)).size(), 1u) << Name(c);
  EXPECT_EQ(Counters(Draw('B', 90)).size(), 2u);
}

// A diagonal step: ink at (x, y) and at (x +- 1, y + 1), blank at the
// two pixels between.
bool HasDiagonal(const Bitmap& b) {
  for (int y = 0; y + 1 < Rows; y++)
    for (int x = 0; x < b.width; x++)
      for (int d : {-1, 1})
        if (b.At(x, y) && b.At(x + d, y + 1) && !b.At(x + d, y) && !b.At(x, y + 1)) return true;
  return false;
}

// The slanted letters keep a visible diagonal wherever they are drawn: N
// is not H, 7 is not T, z is not I.
TEST_F(SmallFont, SlantedGlyphsKeepTheirDiagonals) {
  for (const auto& size : Sizes())
    for (uint8_t c : std::string("KMNVWXYZkvwxyz7"))
      if (size.glyphs.find(char(c)) != std::string::npos) {
        EXPECT_TRUE(HasDiagonal(Draw(c, size.divY))) << "100/" << size.divY << " " << Name(c);
      }
}

// Strokes are one pixel wide at every size: nowhere a block of two by two
// pixels, as a row doubled for part of a stroke would leave.
TEST_F(SmallFont, StrokesAreOnePixelWide) {
  for (const auto& size : Sizes())
    for (uint8_t c : size.glyphs) {
      Bitmap b = Draw(c, size.divY);
      for (int y = 0; y + 1 < Rows; y++)
        for (int x = 0; x + 1 < b.width; x++)
          EXPECT_FALSE(b.At(x, y) && b.At(x + 1, y) && b.At(x, y + 1) && b.At(x + 1, y + 1))
              << "100/" << size.divY << " " << Name(c) << " at (" << x << ", " << y << ")";
    }
}

}  // namespace

// The stroked fonts, drawn with the game's real strings at the game's
// coordinates: every text inside its box, every control where it is
// clicked, nothing running into its neighbour.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/graph.h"
#include "platform/strokefont.h"
#include "tests/support.h"

using namespace graph;

namespace {

// Inclusive pixel bounds of drawn ink. The corners start inverted so that the first pixel found
// sets all of them through min and max; a Box that met no ink stays inverted.
struct Box {
  int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
  // Testing x alone is enough, because Draw updates both axes together.
  bool Empty() const { return x1 > x2; }
  // Dividing by 2.0 keeps half pixels: ink from 156 to 161 has its centre at 158.5.
  double Cx() const { return (x1 + x2) / 2.0; }
  double Cy() const { return (y1 + y2) / 2.0; }
};

// Measures text by drawing it and scanning the screen. Text style is state shared through graph:
// SetUp selects the panel style before each test, and a test that needs another size must set it
// before calling Draw.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    support::StartGraphics();
    Panel();
  }
  // The sizes are multiplier and divisor pairs, so my only divides the height: 90 gives 100/90,
  // 110 flatter letters, and 50 letters of double height.
  static void Panel(int my = 90) {
    SetTextStyle(SmallFont, HorizDir, 0);
    SetUserCharSize(100, 90, 100, my);
  }
  // The pixels a text leaves on a clear screen, optionally only x >= fromX.
  static Box Draw(int x, int y, const std::string& utf8, int fromX = -1) {
    // The scan takes any lit pixel as ink, so old text has to go first. Each Draw thus wipes the
    // previous one, and two texts can be compared only through their returned boxes.
    std::memset(ScreenMemory(), 0, ScreenBytes);
    SetColor(1);
    // The literals are UTF-8, while the fonts are indexed by CP437 codes, so an umlaut must become
    // a single byte first.
    OutTextXY(x, y, cp437::FromUtf8(utf8));
    Box b;
    // fromX limits the scan, not the drawing: the whole string is laid out and only its right part
    // measured. The default -1 is raised to column 0.
    for (int yy = 0; yy < 200; yy++)
      for (int xx = std::max(0, fromX); xx < 320; xx++)
        if (support::Pixel(xx, yy)) {
          b.x1 = std::min(b.x1, xx);
          b.x2 = std::max(b.x2, xx);
          b.y1 = std::min(b.y1, yy);
          b.y2 = std::max(b.y2, yy);
        }
    return b;
  }
  static void ExpectWithin(const Box& b, int x1, int y1, int x2, int y2) {
    // Without this check missing text would pass, since INT_MAX and INT_MIN satisfy the four
    // comparisons below. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.x1, x1);
    EXPECT_GE(b.y1, y1);
    EXPECT_LE(b.x2, x2);
    EXPECT_LE(b.y2, y2);
  }
  // Weaker than ExpectWithin: the ink may reach beyond the area as long as its middle lies inside.
  static void ExpectCentreIn(const Box& b, int x1, int y1, int x2, int y2) {
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.Cx(), x1);
    EXPECT_LE(b.Cx(), x2);
    EXPECT_GE(b.Cy(), y1);
    EXPECT_LE(b.Cy(), y2);
  }
};

TEST_F(Fonts, PanelTextsStayInTheirBoxes) {
  struct Case {
    int x, y;
    const char* text;
    int bx1, by1, bx2, by2;
  };
  const Case cases[] = {
      {219, 8, "Bomben", 215, 10, 260, 21},     {278, 8, "Zeit", 263, 10, 308, 21},
      {220, 33, "Punkte", 215, 35, 258, 45},    {246, 150, " Neu", 215, 151, 308, 162},
      {238, 163, "Optionen", 215, 165, 308, 176}, {248, 177, "Hilfe", 215, 179, 308, 190},
      {92, 68, "KWB", 87, 68, 113, 83},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectWithin(Draw(c.x, c.y, c.text), c.bx1, c.by1, c.bx2, c.by2);
  }
}

TEST_F(Fonts, StoneNumbersStayInsideTheirStones) {
  // Stone (1, 1) draws at (11, 7) and allows x 8 to 25 and y 8 to 20; each further stone shifts
  // both by 20 and 14. One-digit numbers are padded with a blank by %2d.
  for (int n = 1; n <= 26; n++)
    for (auto [x, y] : {std::pair{1, 1}, std::pair{10, 10}, std::pair{4, 7}}) {
      char t[4];
      std::snprintf(t, sizeof t, "%2d", n);
      SCOPED_TRACE(t);
      ExpectWithin(Draw(20 * x - 9, 14 * y - 7, t), 20 * x - 12, 14 * y - 6, 20 * x + 5, 14 * y + 6);
    }
}

TEST_F(Fonts, OptionControlsSitInTheirClickAreas) {
  for (int y : {45, 55, 65, 120}) {
    // Click areas move with their row: at y 120, dy is 75 and the area spans rows 126 to 130.
    int dy = y - 45;
    ExpectCentreIn(Draw(155, y, "+"), 156, 51 + dy, 160, 55 + dy);
    // Scanning from column 175 skips the plus, so the box holds the minus alone, placed by the
    // blanks before it.
    ExpectCentreIn(Draw(155, y, "+     -", 175), 192, 51 + dy, 196, 55 + dy);
  }
  ExpectCentreIn(Draw(150, 10, "Beenden"), 151, 15, 191, 21);
  for (const char* s : {"  AN", "  AUS"}) {
    SCOPED_TRACE(s);
    ExpectCentreIn(Draw(55, 130, s), 67, 134, 83, 140);
    ExpectCentreIn(Draw(155, 130, s), 167, 134, 183, 140);
  }
  std::string keys = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (char k : keys) {
    SCOPED_TRACE(std::string(1, k));
    ExpectCentreIn(Draw(115, 95, std::string(1, k)), 116, 99, 133, 108);
    ExpectCentreIn(Draw(115, 105, std::string(1, k)), 116, 109, 133, 118);
  }
}

// Every value and state the options dialog redraws lies within the bar it
// clears first, so a redraw leaves nothing of the old text behind.
TEST_F(Fonts, OptionValuesAndStatesStayInTheBarsThatClearThem) {
  for (int v = 1; v <= 10; v++) {
    char t[4];
    std::snprintf(t, sizeof t, "%2d", v);
    SCOPED_TRACE(t);
    for (int y : {45, 55, 65}) ExpectWithin(Draw(170, y, t), 170, y, 180, y + 10);
    // This row stops at 8, and its bar starts two pixels below the text origin, unlike the rows
    // above.
    if (v <= 8) ExpectWithin(Draw(170, 120, t), 170, 122, 180, 130);
  }
  for (const char* s : {"  AN", "  AUS"}) {
    SCOPED_TRACE(s);
    // The bar starts 15 pixels right of the origin, so the leading blanks have to carry the ink
    // that far.
    ExpectWithin(Draw(55, 130, s), 70, 132, 83, 140);
    ExpectWithin(Draw(155, 130, s), 170, 132, 183, 140);
  }
  std::string keys = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> names = {"Cursortaste", "F1", "F10"};
  for (char k : keys) names.push_back(std::string(1, k));
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    // Both key rows share one bar, so each is held to the same bounds, 95 to 115.
    ExpectWithin(Draw(115, 95, n), 115, 95, 200, 115);
    ExpectWithin(Draw(115, 105, n), 115, 95, 200, 115);
  }
}

// Small is proportional: inside a word no glyph stands apart, whatever its
// width (the widest run of empty columns between two letters is at most
// two pixels), and letters never touch.
TEST_F(Fonts, WordsReadEvenly) {
  for (const char* w : {"Optionen", "Hilfe", "Beenden", "Richtung", "Mausklick", "Tiefgrab", "Würfels", "Minen",
                        "unmittelbarer", "Kennzeichnung", "AUS", "Melodie", "Punkte", "Bomben"}) {
    SCOPED_TRACE(w);
    // The returned box is not needed; the pixels left on the screen are read column by column
    // below.
    Draw(20, 50, w);
    std::vector<bool> used(320, false);
    for (int x = 0; x < 320; x++)
      for (int y = 50; y < 62; y++) used[size_t(x)] = used[size_t(x)] || support::Pixel(x, y);
    int first = 0, last = 319;
    while (!used[size_t(first)]) first++;
    while (!used[size_t(last)]) last--;
    int run = 0, widest = 0;
    for (int x = first; x <= last; x++) {
      // Counts blank columns in a row: ink, blank, blank, ink gives 0, 1, 2, 0, so widest becomes
      // 2.
      run = used[size_t(x)] ? 0 : run + 1;
      widest = std::max(widest, run);
    }
    EXPECT_LE(widest, 2);
    // As many separate ink runs as letters: none joined to its neighbour
    // (each letter here is one connected run of columns).
    int inked = 0;
    // Counts left edges, that is inked columns with a blank one before them. The expected number
    // comes from the CP437 bytes, so "Würfels" counts as 7, not its 8 UTF-8 bytes.
    for (int x = first; x <= last; x++) inked += used[size_t(x)] && !used[size_t(x - 1)];
    EXPECT_EQ(inked, int(cp437::FromUtf8(w).size()));
  }
}

TEST_F(Fonts, DialogTextsDoNotRunIntoEachOther) {
  // The limits are where the neighbours begin: 67 is the left edge of the on/off click area, 115
  // the origin of the key names and 155 that of the plus.
  EXPECT_LT(Draw(20, 130, "Melodie").x2, 67);
  EXPECT_LT(Draw(20, 95, "  Ebene tiefer").x2, 115);
  EXPECT_LT(Draw(20, 105, "  Ebene höher").x2, 115);
  for (const char* s : {"  Steine in X-Richtung", "  Steine in Y-Richtung", "  Steine in Z-Richtung"})
    EXPECT_LT(Draw(20, 45, s).x2, 155) << s;
  const char* help[] = {"Hilfe zu Tiefgrab", "In  diesem Spiel geht es darum,",
                        "die versteckten Minen zu finden", "und  zu  kennzeichnen  (mit der",
                        "rechten Maustaste).", "Mit der linken Maustaste aufge-",
                        "deckte Steine zeigen durch Zah-", "len an,  wieviele Minen sich in",
                        "unmittelbarer  Nachbarschaft zu", "diesem Platz befinden.",
                        "Für mehr Hilfe: Mausklick", "Durch  nochmaliges  Klicken der",
                        "rechten Maustaste auf einem ge-", "kennzeichneten  Stein  kann die",
                        "Kennzeichnung entfernt werden.", "Die  Dimensionen  des  Würfels,",
                        "die  Anzahl  der  Minen und die", "Tasten   für   die   Ebenenwahl",
                        "können unter OPTIONEN  bestimmt", "ESC beendet das Programm.",
                        "Ende: Mausklick"};
  for (const char* line : help) EXPECT_LE(Draw(18, 23, line).x2, 204) << line;
  // Lines 10 pixels apart do not touch, whatever rises and descends.
  Box lower = Draw(18, 33, "Mit der Würfels, gekennzeichneten (Zahl) Ebenenwahl"),
      upper = Draw(18, 23, "Mit der Würfels, gekennzeichneten (Zahl) Ebenenwahl");
  // Demands at least one blank row: if the upper line ends at 32, the lower may start at 34 but
  // not at 33.
  EXPECT_LT(upper.y2 + 1, lower.y1);
}

TEST_F(Fonts, PanelStyleMetrics) {
  int blank = TextWidth(" ");
  EXPECT_GE(blank, 5);
  EXPECT_LE(blank, 7);
  for (const char* s : {"H", "E", "0", "8", "K", "A", "M", "9"}) {
    // Drawn at y 50, so subtracting 50 gives offsets from the text origin. Bounds are inclusive,
    // hence the + 1 for heights: rows 53 to 59 are 7 tall.
    Box b = Draw(100, 50, s);
    EXPECT_GE(b.y1 - 50, 2) << s;
    EXPECT_LE(b.y1 - 50, 4) << s;
    EXPECT_LE(b.y2 - 50, 10) << s;
    EXPECT_GE(b.y2 - b.y1 + 1, 6) << s;
    EXPECT_LE(b.y2 - b.y1 + 1, 8) << s;
  }
  std::string text = "In  diesem Spiel geht es darum, die versteckten Minen zu finden";
  // Average advance per character, blanks included; the text is plain ASCII, so size() is the
  // character count.
  EXPECT_LE(double(TextWidth(text)) / double(text.size()), 6.0);
  // TextWidth follows the drawing: the last stroke ends just before it.
  for (const char* s : {"Optionen", "Hilfe zu Tiefgrab", "W", "mm"}) {
    Box b = Draw(10, 10, s);
    EXPECT_LE(b.x2, 10 + TextWidth(s)) << s;
    // With a width of 40 the last ink must lie in columns 47 to 50.
    EXPECT_GE(b.x2, 10 + TextWidth(s) - 3) << s;
  }
}

TEST_F(Fonts, LayerNumberStaysInTheLayerColumn) {
  // Flatter digits than the panel's, for rows only 7 pixels apart. Just the horizontal limits are
  // checked.
  Panel(110);
  for (int L = 1; L <= 10; L++) {
    char t[4];
    std::snprintf(t, sizeof t, "%2d", L);
    Box b = Draw(220, 54 + 7 * L, t);
    EXPECT_GE(b.x1, 216);
    EXPECT_LE(b.x2, 234);
  }
}

TEST_F(Fonts, WirklichStandsInTheGapOfTheQuestion) {
  Panel(60);
  Box das = Draw(30, 13, "Wollen Sie das");
  // Draws the whole question again but scans from behind "das", so the first ink met is that of
  // the question marks.
  Box marks = Draw(30, 13, "Wollen Sie das          ??", das.x2 + 2);
  // Must follow the two question draws, since the style applies to whatever is drawn next.
  Panel(50);
  Box word = Draw(118, 11, "WIRKLICH");
  EXPECT_LT(das.x2 + 1, word.x1);
  EXPECT_GT(marks.x1, word.x2 + 1);
}

TEST_F(Fonts, EbeneLettersStandBetweenPanelAndHourglass) {
  SetTextStyle(TriplexFont, HorizDir, 0);
  SetUserCharSize(80, 199, 80, 199);
  // Read after style and size are set, because it serves as the distance between the stacked
  // letters.
  int h = TextHeight("H");
  EXPECT_GT(h, 5);
  const std::string word = "Ebene";
  for (int i = 1; i <= 5; i++) {
    SetTextStyle(TriplexFont, HorizDir, 0);
    Box b = Draw(239, 55 + i * h, word.substr(size_t(i - 1), 1));
    EXPECT_GE(b.x1, 237) << i;
    EXPECT_LE(b.x2, 251) << i;
    // Letters run downwards, so only the last one can reach the lower limit.
    if (i == 5) {
      EXPECT_LT(b.y2, 147);
    }
  }
}

TEST(FontCoverage, EveryFontHasAsciiAndTheGermanLetters) {
  for (const strokefont::Font* f :
       {&strokefont::SmallFontData(), &strokefont::TriplexFontData(), &strokefont::SansSerifFontData()}) {
    SCOPED_TRACE(f->internalName);
    for (int c = 32; c < 127; c++) EXPECT_TRUE(f->glyphs[c].present) << c;
    // CP437 codes of ä, ö, ü, Ä, Ö, Ü and ß. They must have strokes too, as a glyph can be present
    // and still draw nothing.
    for (int c : {132, 148, 129, 142, 153, 154, 225}) {
      EXPECT_TRUE(f->glyphs[c].present) << c;
      EXPECT_FALSE(f->glyphs[c].strokes.empty()) << c;
    }
  }
}

TEST(FontRegistration, TheThreeLinkedFontsRegisterByName) {
  EXPECT_EQ(RegisterBGIfont("SANS"), SansSerifFont);
  EXPECT_EQ(RegisterBGIfont("LITT"), SmallFont);
  EXPECT_EQ(RegisterBGIfont("TRIP"), TriplexFont);
  // A font that is not linked in yields a negative result instead of a font number.
  EXPECT_LT(RegisterBGIfont("GOTH"), 0);
}

}  // namespace

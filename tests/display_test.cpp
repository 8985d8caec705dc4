// The game screen: palette and main screen, the stone looks, the layer
// indicator and its tone glide, the counters and the points, the hourglass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dialogs/settings.h"
#include "display/display.h"
#include "game/cube.h"
#include "game/state.h"
#include "intro/intro.h"
#include "music/melody.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/timing.h"
#include "scores/scores.h"
#include "tests/game_support.h"
#include "tests/golden.h"

using support::Pixel;
using namespace graph;

namespace {

// Fixture for the tests that draw. The drawing code works on globals such as the dimensions, Cube,
// Marks and the clock, which outlive a single test, so SetUp puts them back to a known start each
// time. A test then changes the few globals it is about, calls one drawing or sound function and
// reads the result back from the screen memory, the palette or the speaker log.
class Screen : public ::testing::Test {
 protected:
  // The start is a 10 x 10 x 10 cube with 1 percent mines, so 10 mines and a par time of 300
  // seconds. The expected figures in several tests rest on these values.
  void SetUp() override {
    gamesupport::Screen();
    FillSandTables();
    MelodyInit();
    DefaultHighscores();
    DimX = DimY = DimZ = 10;
    MinePercent = 1;
    CurrentLayer = 1;
    MarkCount = 0;
    ElapsedSeconds = 0;
    ClockRunning = false;
    SoundOn = true;
    StreamPhase = 0;
    for (auto& g : GrainDone) g = false;
    std::memset(Cube, 0, sizeof Cube);
    std::memset(Marks, 0, sizeof Marks);
  }
  // Fills the screen with 255, the colour the tests expect wherever nothing has been drawn. The
  // corners of Bar are inclusive, so 319 and 199 cover the full 320 x 200 pixels.
  static void Background() {
    SetFillStyle(SolidFill, 255);
    Bar(0, 0, 319, 199);
  }
  // Returns a copy, not a view, so a snapshot taken before a drawing call stays as it was and can
  // be compared with a later one.
  static std::vector<uint8_t> Vram() { return {ScreenMemory(), ScreenMemory() + ScreenBytes}; }
  // The tests take this count before a call and then look only at the entries behind it, so tones
  // logged earlier do not disturb them.
  static size_t LogSize() { return headless::SpeakerLog().size(); }
};

// One pixel to check. The colour is a palette index, not an RGB value, and the text is printed
// when the check fails.
struct Sample {
  int x, y, colour;
  const char* what;
};

// Checks the screen in three passes: single pixels at the edges and faces of every part, pixel
// counts where captions stand, and last a scan proving that the rest inside the frame is still
// background.
TEST_F(Screen, MainScreenPixelForPixel) {
  Background();
  DrawMainScreen();
  // clang-format off
  const Sample samples[] = {
    {214,   9,  98, "mines box light top"},     {261,   9,  98, "mines box light top end"},
    {214,  33,  98, "mines box light left"},    {262,   9,  98, "time box light top"},
    {309,   9,  98, "time box light top end"},  {262,  33,  98, "time box light left end"},
    {214,  34,  98, "points box light top"},    {309,  34,  98, "points box top end"},
    {214,  46,  98, "points box light left"},   {215,  33,  97, "mines box shadow"},
    {261,  10,  97, "mines box shadow right"},  {263,  33,  97, "time box shadow"},
    {309,  10,  97, "time box shadow right"},   {215,  46,  97, "points box shadow"},
    {309,  46,  97, "points box shadow end"},   {309,  35,  97, "points box shadow right"},
    {215,  10,  96, "panel face"},              {216,  45,  96, "panel face low"},
    {219,  22, 100, "mines blank position"},    {241,  24,  99, "mines 1 upper right"},
    {232,  22, 100, "mines 1 top unlit"},       {245,  22,  99, "mines 0 top"},
    {245,  26, 100, "mines 0 middle"},          {269,  22, 100, "time blank"},
    {299,  22,  99, "time 0 top"},              {299,  26, 100, "time 0 middle"},
    {260,  36, 142, "points 5 top green"},      {259,  37, 142, "points 5 upper left"},
    {266,  38, 100, "points 5 upper right unlit"},
    { 31, 176, 101, "icon 1 front"},            { 39, 164, 102, "icon 1 top"},
    { 54, 172, 102, "icon 1 side"},             {105, 164, 101, "icon 2 top"},
    { 97, 176, 102, "icon 2 front"},            {186, 172, 101, "icon 3 side"},
    {163, 176, 102, "icon 3 front"},            { 19, 168, 101, "icon 1 front wins the shared dash"},
    { 85, 168, 101, "icon 2 top wins"},         {151, 168, 102, "icon 3 top after front"},
    {  8, 154, 103, "selection outer"},         { 74, 191, 103, "selection outer corner"},
    {  9, 155, 104, "selection inner"},         { 73, 190, 104, "selection inner corner"},
    { 76, 154, 255, "no frame on button 2"},    {216, 152, 103, "Neu face"},
    {216, 166, 103, "Optionen face"},           {216, 180, 103, "Hilfe face"},
    {214, 150, 105, "Neu light"},               {309, 150, 105, "Neu light end"},
    {214, 163, 105, "Neu light left end"},      {214, 164, 105, "Optionen light"},
    {309, 164, 105, "Optionen light end"},      {214, 191, 105, "Hilfe light left end"},
    {215, 163, 104, "Neu shadow"},              {309, 163, 104, "Neu shadow end"},
    {309, 151, 104, "Neu shadow right"},        {215, 177, 104, "Optionen shadow"},
    {309, 190, 104, "Hilfe shadow right"},      {215, 191, 104, "Hilfe shadow"},
    {209, 100,  94, "border band right"},       {100, 150,  94, "border band bottom"},
    {210, 151,  94, "border band corner"},      {207,   7,  95, "border inner right"},
    {  7, 148,  95, "border inner bottom"},     {100, 148,  95, "border inner"},
    {  7, 152,  93, "border outer bottom"},     {211,   7,  93, "border outer right"},
    {211, 152,  93, "border outer corner"},     {215, 100, 121, "layer panel face"},
    {235,  62, 121, "layer panel face right"},  {214,  49, 122, "layer panel light"},
    {236,  49, 122, "layer panel light corner"},{214, 146, 122, "layer panel light low corner"},
    {215, 146, 123, "layer panel shadow"},      {236, 100, 123, "layer panel shadow right"},
    {225,  52, 123, "arrow up tip"},            {216,  61, 123, "arrow up corner"},
    {234,  61, 123, "arrow up corner right"},   {225,  58, 122, "arrow up face"},
    {225, 144, 123, "arrow down tip"},          {216, 135, 123, "arrow down corner"},
    {225, 138, 122, "arrow down face"},         {234,  70, 122, "layer 1 segment"},
    {234,  71, 123, "layer column"},            {216, 133, 123, "layer column end"},
    {255,  50, 134, "stand top"},               {303,  50, 134, "stand top end"},
    {252,  52, 132, "stand widest"},            {306,  52, 132, "stand widest end"},
    {260, 100, 134, "left post outer"},         {264, 100, 130, "left post inner"},
    {298, 100, 130, "right post inner"},        {255, 145, 130, "bottom plate"},
    {279,  55, 135, "glass top"},               {268,  70, 135, "glass left"},
    {278,  98, 135, "neck left"},               {280,  98, 135, "neck right"},
    {279, 100, 140, "stream pixel"},            {279,  95, 141, "stream top pixel"},
    {275, 130, 255, "lower bulb empty"},        {100, 100, 255, "field background"},
    {213, 100, 255, "between border and panel"},{310, 100, 255, "right of the hourglass"},
    {312, 192, 255, "inner corner"},
  };
  // clang-format on
  for (const auto& s : samples) EXPECT_EQ(Pixel(s.x, s.y), s.colour) << s.what << " at " << s.x << "," << s.y;
  // Sand is mixed from three shades by random numbers, so only the range of its palette entries
  // can be checked, not one fixed colour.
  int sand = Pixel(279, 70);
  EXPECT_TRUE(sand >= 136 && sand <= 138);
  // Captions in the background colour on the buttons; "Ebene" in 123.
  auto count = [](int x1, int y1, int x2, int y2, int c) {
    // Counts the pixels of colour c in a rectangle with inclusive corners; each comparison adds 0
    // or 1.
    int n = 0;
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) n += Pixel(x, y) == c;
    return n;
  };
  // Lower bounds are enough to show that a caption is there without pinning the shape of its
  // letters. The button faces are 103, so pixels of 255 within these areas belong to the text.
  EXPECT_GT(count(246, 151, 270, 162, 255), 10);
  EXPECT_GT(count(238, 165, 290, 176, 255), 20);
  EXPECT_GT(count(248, 179, 275, 190, 255), 10);
  EXPECT_GT(count(237, 55, 251, 147, 123), 30);
  // Everything else inside the frame is background.
  struct Rect {
    int x1, y1, x2, y2;
  };
  // Bounding boxes of all that is drawn, corners included. The first two are the right and the
  // bottom strip of the border, so the play field to the left of them is not excused and must be
  // 255 throughout.
  const Rect drawn[] = {{207, 7, 211, 152}, {7, 148, 211, 152}, {214, 9, 309, 46},  {214, 49, 236, 146},
                        {237, 55, 251, 147}, {252, 50, 306, 145}, {214, 150, 309, 191}, {8, 154, 211, 191}};
  for (int y = 7; y <= 192; y++)
    for (int x = 7; x <= 312; x++) {
      // A pixel is excused as soon as one box holds it. The boxes also cover some background, such
      // as the space between the buttons, which is left to the samples above.
      bool inside = false;
      for (const auto& r : drawn) inside |= x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
      if (!inside) {
        // ASSERT ends the test at the first wrong pixel; with EXPECT a shifted part could report
        // thousands of them.
        ASSERT_EQ(Pixel(x, y), 255) << x << "," << y;
      }
    }
}

TEST_F(Screen, GamePaletteSetsItsEntriesAndNoOthers) {
  // Gives all 256 entries the colour (1, 2, 3), which is not in the expected table, so an entry
  // the game sets and one it leaves alone can be told apart.
  for (int i = 0; i < 256; i++) SetRGBPalette(i, 1, 2, 3);
  SetGamePalette();
  // Three bytes per entry in the order red, green, blue, so entry 255 starts at byte 765. The
  // components are on the VGA scale of 0 to 63.
  const uint8_t* p = PaletteData();
  struct E {
    int i, r, g, b;
  };
  // The whole table, as the game's description gives it.
  // clang-format off
  const E expected[] = {
      {  2, 40, 40, 40}, {  3, 30, 30, 30}, {  4, 50, 50, 50}, { 93, 20,  0, 30},
      { 94, 30,  0, 40}, { 95, 40,  0, 50}, { 96, 40, 40, 40}, { 97, 30, 30, 30},
      { 98, 50, 50, 50}, { 99, 63,  0,  0}, {100, 45, 40, 40}, {101, 63,  0,  0},
      {102, 43,  0,  0}, {103,  0, 35,  0}, {104,  0, 25,  0}, {105,  0, 45,  0},
      {106, 63,  0,  0}, {107, 60, 60,  0}, {108, 50,  0,  0}, {109,  0,  0, 40},
      {111, 60, 60, 60}, {112,  0,  0,  0}, {115,  0, 40,  0}, {116,  0,  0, 50},
      {117, 50,  0,  0}, {118, 63, 44,  0}, {119, 63, 28, 28}, {120, 63,  0,  0},
      {121, 30, 30, 50}, {122, 40, 40, 60}, {123, 20, 20, 40}, {130, 23, 13,  0},
      {131, 24, 14,  0}, {132, 25, 15,  0}, {133, 26, 16,  0}, {134, 27, 17,  0},
      {135, 30, 30, 30}, {136, 40, 30,  0}, {137, 39, 29,  0}, {138, 38, 28,  0},
      {139, 15,  0, 15}, {140, 15,  0, 15}, {141, 15,  0, 15}, {142, 10, 40, 10},
      {143, 30, 20,  0}, {144, 40, 40, 40}, {145,  0,  0, 40}, {146, 35, 35, 35},
      {147, 60, 60, 30}, {148, 30, 30, 30}, {149, 63, 20, 20}, {150, 20, 63, 20},
      {254, 20,  0, 20}, {255, 15,  0, 15},
  };
  // clang-format on
  EXPECT_EQ(std::size(expected), 54u);
  for (const auto& e : expected) {
    EXPECT_EQ(p[3 * e.i], e.r) << e.i;
    EXPECT_EQ(p[3 * e.i + 1], e.g) << e.i;
    EXPECT_EQ(p[3 * e.i + 2], e.b) << e.i;
  }
  // Every other entry is left as it was.
  for (int i = 0; i < 256; i++) {
    // Skips the 54 entries checked above, which leaves 202 that must still hold the filler colour,
    // among them gaps inside the used range such as 110, 113 and 114.
    if (std::any_of(std::begin(expected), std::end(expected), [i](const E& e) { return e.i == i; })) continue;
    EXPECT_EQ(p[3 * i], 1) << i;
    EXPECT_EQ(p[3 * i + 1], 2) << i;
    EXPECT_EQ(p[3 * i + 2], 3) << i;
  }
}

// The stone boxes the drawing and the press tests share, against the
// figures of the game's description: 18 x 13 pixels on a pitch of
// 20 x 14, stone (1, 1) at x 8..25, y 8..20, stone (10, 10) at x 188..205,
// y 134..146, the whole grid inside the play field (8..205, 8..146).
TEST(StoneGrid, TheBoxesStandWhereTheGameSays) {
  // The four cases fit a left edge of 20x - 12 and a top edge of 14y - 6: stone (10, 10) starts at
  // 188, 134 and ends 17 pixels right and 12 down, at 205, 146. The neighbours (2, 1) and (1, 2)
  // pin the two pitches separately.
  const struct {
    int x, y;
    ScreenRect box;
  } cases[] = {{1, 1, {8, 8, 25, 20}}, {2, 1, {28, 8, 45, 20}}, {1, 2, {8, 22, 25, 34}}, {10, 10, {188, 134, 205, 146}}};
  for (const auto& c : cases) {
    ScreenRect b = layout::StoneBox(c.x, c.y);
    // Compared as lists of int so that a failure prints all four edges as numbers.
    EXPECT_EQ(std::vector<int>({b.x1, b.y1, b.x2, b.y2}), std::vector<int>({c.box.x1, c.box.y1, c.box.x2, c.box.y2}))
        << c.x << "," << c.y;
  }
}

// Fills the screen with a marker colour first, so three results can be told apart: a stone drawn,
// a box cleared to 255, and pixels never touched, which stay 77.
TEST_F(Screen, EveryStoneLookAndTheClearingOfShrunkenLayers) {
  SetFillStyle(SolidFill, 77);
  Bar(0, 0, 319, 199);  // a marker colour everywhere
  DimX = 7;
  DimY = 8;
  Cube[CubeIndex(1, 1, 1)] = 5;          // covered
  Cube[CubeIndex(2, 1, 1)] = 27;         // covered mine, marked
  Marks[MarkIndex(2, 1, 1)] = 1;
  // From 28 on a cell is open and holds 28 plus its number: 28 is empty, 29 shows 1, 34 shows 6
  // and 55 shows 27, the highest number drawn.
  Cube[CubeIndex(3, 1, 1)] = 28;         // open, empty
  Cube[CubeIndex(4, 1, 1)] = 29;         // 1
  Cube[CubeIndex(5, 1, 1)] = 33;         // 5
  Cube[CubeIndex(6, 1, 1)] = 34;         // 6
  Cube[CubeIndex(7, 1, 1)] = 55;         // 27
  Cube[CubeIndex(1, 2, 1)] = 60;         // above 55: untouched
  // The mark is set on purpose on an open stone. Its box must later hold just the two colours of a
  // number, so the mark has to be ignored once the stone is open.
  Cube[CubeIndex(2, 2, 1)] = 30;         // 2, marked but uncovered: no mine image
  Marks[MarkIndex(2, 2, 1)] = 1;
  DrawLayer(false);
  // Covered: face, light and shadow edges of stone (1, 1).
  EXPECT_EQ(Pixel(8, 8), 4);
  // The light edge takes both corners it shares with the shadow, (25, 8) and (8, 20). The shadow
  // therefore starts one pixel further on, at (25, 9) and (9, 20).
  EXPECT_EQ(Pixel(25, 8), 4);
  EXPECT_EQ(Pixel(8, 20), 4);
  EXPECT_EQ(Pixel(9, 20), 3);
  EXPECT_EQ(Pixel(25, 9), 3);
  EXPECT_EQ(Pixel(25, 20), 3);
  // The first and the last pixel of the face, which fills x 9 to 24 and y 9 to 19 inside the
  // edges.
  EXPECT_EQ(Pixel(9, 9), 2);
  EXPECT_EQ(Pixel(24, 19), 2);
  // Marked: the mine image copied at (20x - 9, 14y - 4).
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 13; x++) EXPECT_EQ(Pixel(31 + x, 10 + y), MineImage[4 + y * 13 + x]);
  EXPECT_EQ(Pixel(48, 8), 254);  // open empty stone (3, 1)
  EXPECT_EQ(Pixel(65, 20), 254);
  // Collects the distinct colours in a stone's box. A set of exactly two shows a number in one
  // colour on its face, without depending on the shape of the digits.
  auto numberColours = [](int x, int y) {
    std::set<int> s;
    ScreenRect box = layout::StoneBox(x, y);
    for (int py = box.y1; py <= box.y2; py++)
      for (int px = box.x1; px <= box.x2; px++) s.insert(Pixel(px, py));
    return s;
  };
  // The digit colour follows the number: 1, 2 and 5 take 115, 116 and 119, while 6 and 27 share
  // 120, so the colours stop changing at 6 at the latest.
  EXPECT_EQ(numberColours(4, 1), (std::set<int>{98, 115}));
  EXPECT_EQ(numberColours(5, 1), (std::set<int>{98, 119}));
  EXPECT_EQ(numberColours(6, 1), (std::set<int>{98, 120}));
  EXPECT_EQ(numberColours(7, 1), (std::set<int>{98, 120}));
  EXPECT_EQ(numberColours(2, 2), (std::set<int>{98, 116}));
  EXPECT_EQ(numberColours(1, 2), (std::set<int>{77}));  // above 55
  // Outside the layer: background over whole boxes; the gaps untouched.
  for (int y = 1; y <= 10; y++)
    for (int x = 1; x <= 10; x++)
      if (x > 7 || y > 8) {
        // The layer is 7 x 8 here, so columns 8 to 10 and rows 9 and 10 lie outside it. Without
        // the clearing, stones of a larger layer shown before would stay on the screen.
        EXPECT_EQ(numberColours(x, y), (std::set<int>{255})) << x << "," << y;
      }
  // One pixel from the gap between two columns of boxes and one from the gap between two rows.
  // Both still hold the marker, so only the boxes are painted, not the field as a whole.
  EXPECT_EQ(Pixel(26, 100), 77);
  EXPECT_EQ(Pixel(100, 21), 77);
}

// The layer column: the current layer's segment where the game's
// description puts it, read at the column's edges, where no digit
// reaches; and the whole column of every case, the number in it, against
// a committed picture of them side by side (tests/golden/layer-indicator).
TEST_F(Screen, LayerIndicatorSegmentsAndNumbers) {
  // The segment's rows are inclusive at both ends, and neighbouring segments share a row: with
  // three layers the first ends at 86, where the second begins.
  struct Case {
    int dimZ, layer, segTop, segBottom;
  };
  // The column's 70 rows are divided by the number of layers and the limits rounded: with three
  // layers 63 + 70 / 3 gives 86 and 63 + 140 / 3 gives 110, where cutting off would give 109.
  std::vector<Case> cases = {{3, 1, 63, 86}, {3, 2, 86, 110}, {3, 3, 110, 133}, {1, 1, 63, 133}};
  // With ten layers each segment is 7 rows high, from 63 to 70 for layer 1 up to 126 to 133 for
  // layer 10.
  for (int L = 1; L <= 10; L++) cases.push_back({10, L, 56 + 7 * L, 63 + 7 * L});
  SetGamePalette();
  // Collects the columns of all cases in one picture, in slots 20 pixels wide. The 14 cases need
  // 280 of the 320 pixels; beyond 16 cases a column would run over into the next rows.
  std::vector<uint8_t> all(ScreenBytes, 0);
  const ScreenRect column = layout::LayerColumn;
  int slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "DimZ " << c.dimZ << " layer " << c.layer);
    // Cleared for every case, so that nothing of the previous one remains and any value other than
    // 0 outside the column must have been drawn just now.
    std::memset(ScreenMemory(), 0, ScreenBytes);
    DimZ = uint8_t(c.dimZ);
    CurrentLayer = uint8_t(c.layer);
    DrawLayerIndicator();
    for (int y = 63; y <= 133; y++)
      for (int x : {216, 234}) ASSERT_EQ(Pixel(x, y), y >= c.segTop && y <= c.segBottom ? 122 : 123) << x << "," << y;
    for (int i = 0; i < ScreenBytes; i++)
      if (!column.Has(i % 320, i / 320)) {
        ASSERT_EQ(ScreenMemory()[i], 0) << "drawn outside the column at " << i;
      }
    for (int y = column.y1; y <= column.y2; y++)
      for (int x = column.x1; x <= column.x2; x++)
        all[size_t(y * 320 + slot * 20 + x - column.x1)] = uint8_t(Pixel(x, y));
    slot++;
  }
  // The palette goes along, 256 entries of 3 bytes, so the picture has its real colours. The right
  // edge leaves out the free pixel behind the last column: 14 * 20 - 2 is 278.
  golden::Expect("layer-indicator", all, std::vector<uint8_t>(PaletteData(), PaletteData() + 768),
                 ScreenRect{0, column.y1, int16_t(slot * 20 - 2), column.y2});
}

TEST_F(Screen, LayerChangeGlidesThroughOneHundredTones) {
  for (bool sound : {true, false}) {
    SoundOn = sound;
    size_t before = LogSize();
    // Starting from layer 1 of 10 leaves room to go deeper, and LayerHigher then has a layer to
    // come back from.
    CurrentLayer = 1;
    LayerDeeper();
    std::vector<unsigned> deeper;
    for (size_t i = before; i < LogSize(); i++) deeper.push_back(headless::SpeakerLog()[i].hz);
    before = LogSize();
    LayerHigher();
    std::vector<unsigned> higher;
    for (size_t i = before; i < LogSize(); i++) higher.push_back(headless::SpeakerLog()[i].hz);
    // With the sound off not even the closing 0 may be logged.
    if (!sound) {
      EXPECT_TRUE(deeper.empty());
      EXPECT_TRUE(higher.empty());
      continue;
    }
    // One hundred tones and a closing 0 that silences the speaker. Going deeper falls from 745 to
    // 250 Hz, going higher rises from 755 to 1250 Hz.
    ASSERT_EQ(deeper.size(), 101u);
    ASSERT_EQ(higher.size(), 101u);
    for (int i = 0; i < 100; i++) {
      EXPECT_EQ(deeper[size_t(i)], unsigned(745 - 5 * i));
      EXPECT_EQ(higher[size_t(i)], unsigned(755 + 5 * i));
    }
    EXPECT_EQ(deeper.back(), 0u);
    EXPECT_EQ(higher.back(), 0u);
    // The glide takes about a tenth of a second.
    uint64_t t0 = headless::SpeakerLog()[LogSize() - 101].micros, t1 = headless::SpeakerLog().back().micros;
    // The times are those of the first tone and the closing 0 of the last glide, 101 entries from
    // the end of the log. The limits are wide, about half and twice the expected time.
    EXPECT_GT(t1 - t0, 50000u);
    EXPECT_LT(t1 - t0, 200000u);
  }
}

// The seven segments of a position at (x0, y0) with width w, lit or not,
// read from the middle pixel of each.
std::vector<bool> Segments(int x0, int y0, int w, int lit) {
  // The order is top, upper left, upper right, middle, lower left, lower right, bottom, the same
  // as in the digit patterns. The horizontal bars lie 0, 4 and 8 rows down and the uprights are
  // read at rows 2 and 6. For x0 = 100 and w = 7 the upper right one is read at (107, 102).
  const int mid[7][2] = {{x0 + w / 2, y0},     {x0, y0 + 2},     {x0 + w, y0 + 2}, {x0 + w / 2, y0 + 4},
                         {x0, y0 + 6},         {x0 + w, y0 + 6}, {x0 + w / 2, y0 + 8}};
  std::vector<bool> s;
  for (auto& m : mid) s.push_back(Pixel(m[0], m[1]) == lit);
  return s;
}

TEST_F(Screen, SevenSegmentSymbols) {
  // top, upper left, upper right, middle, lower left, lower right, bottom
  const char* patterns[] = {"1110111", "0010010", "1011101", "1011011", "0111010",
                            "1101011", "1101111", "1010010", "1111111", "1111011"};
  for (int d = 0; d <= 9; d++) {
    // One position at (100, 100), 7 wide, lit in 99 and unlit in 100. All digits are drawn over
    // each other at the same place, so a segment left lit by the digit before would show up.
    DrawCounterValue(d, 1, 100, 10, 100, 7, 99, 100);
    auto s = Segments(100, 100, 7, 99);
    for (int k = 0; k < 7; k++) EXPECT_EQ(s[size_t(k)], patterns[d][k] == '1') << d << " segment " << k;
    // Segments that are off must be painted in the unlit colour, not merely lack the lit one.
    for (int k = 0; k < 7; k++) EXPECT_EQ(!s[size_t(k)], Segments(100, 100, 7, 100)[size_t(k)]);
  }
  // Negative values: the minus in the position before the first digit.
  MarkCount = 15;  // 10 mines: -5
  DrawMinesCounter();
  // The mines counter has three positions, 13 pixels apart and 10 wide. For -5 the first is blank,
  // the second shows the minus as its middle bar alone, the third the 5.
  EXPECT_EQ(Segments(218, 22, 10, 99), std::vector<bool>(7, false));
  EXPECT_EQ(Segments(231, 22, 10, 99), (std::vector<bool>{false, false, false, true, false, false, false}));
  EXPECT_EQ(Segments(244, 22, 10, 99), (std::vector<bool>{true, true, false, true, false, true, true}));
  // Five positions, 10 pixels apart: -123 fills the last three with digits, so the minus stands in
  // the second and the first stays blank.
  DrawCounterValue(-123, 5, 259, 10, 36, 7, 99, 100);
  EXPECT_EQ(Segments(259, 36, 7, 99), std::vector<bool>(7, false));
  EXPECT_EQ(Segments(269, 36, 7, 99)[3], true);
  EXPECT_EQ(Segments(279, 36, 7, 99), (std::vector<bool>{false, false, true, false, false, true, false}));
  // Values the counter cannot hold show the smallest it can.
  MarkCount = 200;  // 10 - 200 = -190
  DrawMinesCounter();
  // The minus takes one of the three positions and leaves two for digits, so -190 shows as -99.
  EXPECT_EQ(Segments(218, 22, 10, 99), (std::vector<bool>{false, false, false, true, false, false, false}));
  EXPECT_EQ(Segments(231, 22, 10, 99), (std::vector<bool>{true, true, true, true, false, true, true}));
  EXPECT_EQ(Segments(244, 22, 10, 99), (std::vector<bool>{true, true, true, true, false, true, true}));
}

TEST_F(Screen, PointsFormula) {
  struct Case {
    int x, y, z, p, elapsed, points;
  };
  // The values fit 50000 * (1 - elapsed / par), with par 0.3 * stones * percent, both rounded. For
  // 5 x 5 x 5 at 1 percent par is 37.5, rounded to 38, and one second leaves 48684. For 1 x 4 x 10
  // at 8 percent par is 96, and 99 seconds give -1562.5, rounded away from zero to -1563. Past par
  // the points go negative instead of stopping at 0.
  const Case cases[] = {
      {10, 10, 10, 1, 0, 50000},  {10, 10, 10, 1, 150, 25000}, {10, 10, 10, 1, 300, 0},
      {10, 10, 10, 8, 2400, 0},   {10, 10, 10, 1, 301, -167},  {5, 5, 1, 8, 61, -833},
      {5, 5, 5, 1, 1, 48684},     {1, 4, 10, 8, 3, 48438},     {1, 4, 10, 8, 99, -1563},
  };
  for (const auto& c : cases) {
    DimX = uint8_t(c.x);
    DimY = uint8_t(c.y);
    DimZ = uint8_t(c.z);
    MinePercent = int16_t(c.p);
    ElapsedSeconds = c.elapsed;
    EXPECT_EQ(ComputePoints(), c.points) << c.x << "x" << c.y << "x" << c.z << " " << c.p << "% " << c.elapsed;
  }
  DimX = DimY = DimZ = 10;
  for (int p = 1; p <= 8; p++) {
    MinePercent = int16_t(p);
    EXPECT_EQ(ParTime(), 300 * p);
  }
}

TEST_F(Screen, PointsTurnRedBelowTheTableOnlyWhileTheClockRuns) {
  MinePercent = 1;
  // The score the points are measured against at 1 percent. After 90 of 300 seconds 35000 points
  // are left, which is below it.
  HighscoreScores[1][6] = 40000;
  ElapsedSeconds = 90;  // 35000 points
  ClockRunning = false;
  DrawPointsCounter();
  // The second digit of 35000 is a 5, whose top bar is lit, so this pixel shows the colour of lit
  // segments: 142 normally and 99 when the points are too low.
  EXPECT_EQ(Pixel(260 + 10, 36), 142);  // top of the 5 in the second position
  ClockRunning = true;
  DrawPointsCounter();
  EXPECT_EQ(Pixel(270, 36), 99);
  HighscoreScores[1][6] = 35000;  // equal reaches the table
  DrawPointsCounter();
  EXPECT_EQ(Pixel(270, 36), 142);
}

TEST_F(Screen, GrainIndexFollowsTheTime) {
  struct Case {
    int elapsed, percent, grain;
  };
  // The cases fit elapsed * 216 / (300 * percent), rounded to the nearest whole grain. At 1
  // percent 232 seconds give 167.04, so 167, and 233 give 167.76, so 168. At 8 percent 5 seconds
  // give 0.45 and 6 give 0.54, the step from 0 to 1.
  const Case cases[] = {{0, 1, 0},     {1, 1, 1},     {150, 1, 108}, {232, 1, 167}, {233, 1, 168},
                        {300, 1, 216}, {2400, 8, 216}, {5, 8, 0},     {6, 8, 1},     {1200, 8, 108}};
  for (const auto& c : cases) EXPECT_EQ(GrainFor(c.elapsed, int16_t(c.percent)), c.grain) << c.elapsed;
}

TEST_F(Screen, HourglassTickMovesOnePairOfRows) {
  Background();
  DrawMainScreen();
  // Grain index, the upper row it empties (y, left, right) and the lower
  // row it fills, as the game's description tables them: the first and
  // the last grain of every pair of rows from 168 on.
  struct Case {
    int grain, upperY, upperLeft, upperRight, lowerY, lowerLeft, lowerRight;
  };
  // clang-format off
  const Case cases[] = {
    // g    upper y  l    r    lower y  l    r
    {   1,  60, 269, 289,  139, 271, 287 },  // the first grain: upper row 1, lower row 36
    { 167,  80, 269, 289,  119, 269, 289 },  // the last of the rows eight grains empty
    { 168,  81, 270, 288,  118, 269, 289 },
    { 173,  81, 270, 288,  118, 269, 289 },
    { 174,  82, 270, 288,  117, 269, 289 },
    { 179,  82, 270, 288,  117, 269, 289 },
    { 180,  83, 271, 287,  116, 269, 289 },
    { 185,  83, 271, 287,  116, 269, 289 },
    { 186,  84, 271, 287,  115, 270, 288 },
    { 191,  84, 271, 287,  115, 270, 288 },
    { 192,  85, 272, 286,  114, 270, 288 },
    { 195,  85, 272, 286,  114, 270, 288 },
    { 196,  86, 272, 286,  113, 271, 287 },
    { 199,  86, 272, 286,  113, 271, 287 },
    { 200,  87, 273, 285,  112, 271, 287 },
    { 203,  87, 273, 285,  112, 271, 287 },
    { 204,  88, 274, 284,  111, 272, 286 },
    { 207,  88, 274, 284,  111, 272, 286 },
    { 208,  89, 275, 283,  110, 272, 286 },
    { 209,  89, 275, 283,  110, 272, 286 },
    { 210,  90, 275, 283,  109, 273, 285 },
    { 211,  90, 275, 283,  109, 273, 285 },
    { 212,  91, 276, 282,  108, 274, 284 },
    { 213,  91, 276, 282,  108, 274, 284 },
    { 214,  92, 277, 281,  107, 275, 283 },
    { 215,  93, 278, 280,  106, 275, 283 },
    { 216,  94, 278, 280,  105, 276, 282 },
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grain);
    // The cases jump from grain to grain, so both rows are first put into the state the tick
    // should find: the upper one full of sand, the lower one empty. Each is painted one pixel
    // wider on both sides, so that drawing too wide is noticed.
    SetColor(136);
    Line(c.upperLeft - 1, c.upperY, c.upperRight + 1, c.upperY);
    SetColor(255);
    Line(c.lowerLeft - 1, c.lowerY, c.lowerRight + 1, c.lowerY);
    // Taken after the two rows are prepared, so the later comparison sees only what the tick
    // itself changes.
    auto before = Vram();
    // Looks for the first second that gives the wanted grain. At 1 percent a second is worth 0.72
    // grains, so no grain is skipped and the search ends by second 300 at the latest, where grain
    // 216 is reached.
    ElapsedSeconds = 0;
    while (GrainFor(ElapsedSeconds, 1) < c.grain) ElapsedSeconds++;
    ASSERT_EQ(GrainFor(ElapsedSeconds, 1), c.grain);
    HourglassTick();
    EXPECT_EQ(GrainIndex, c.grain);
    auto after = Vram();
    for (int x = c.upperLeft - 1; x <= c.upperRight + 1; x++) {
      bool in = x >= c.upperLeft && x <= c.upperRight;
      // The emptied row turns to background exactly between its limits, and the extra pixel on
      // each side keeps its sand.
      EXPECT_EQ(Pixel(x, c.upperY), in ? 255 : 136) << x;
    }
    for (int x = c.lowerLeft - 1; x <= c.lowerRight + 1; x++) {
      int lower = Pixel(x, c.lowerY);
      if (x >= c.lowerLeft && x <= c.lowerRight)
        EXPECT_TRUE(lower >= 136 && lower <= 138) << x;
      else
        EXPECT_EQ(lower, 255) << x << "," << c.lowerY;
    }
    // All other rows must be unchanged, those of the running stream included: the tick moves the
    // stream through its palette entries and not by drawing pixels.
    for (int i = 0; i < ScreenBytes; i++)
      if (i / 320 != c.upperY && i / 320 != c.lowerY) {
        ASSERT_EQ(before[size_t(i)], after[size_t(i)]) << i;
      }
    HourglassTick();  // the same grain again draws nothing
    // Filling the row again would draw new random shades, so an unchanged picture shows that the
    // row was left alone.
    EXPECT_EQ(Vram(), after);
  }
}

// The stream's pixels use the entries 139 to 141 in turn. Each tick gives one of them a sand
// colour and the other two the background's (15, 0, 15), so the stream seems to run although no
// pixel changes.
TEST_F(Screen, StreamPhasesShowOneStreamEntryAtATime) {
  ElapsedSeconds = 0;
  const uint8_t* p = PaletteData();
  // The entry shown in each phase and its colour, which are those of the sand entries 136, 137 and
  // 138.
  const int visible[3][4] = {{139, 40, 30, 0}, {140, 39, 29, 0}, {141, 38, 28, 0}};
  // Six ticks make two full turns, which also covers the wrap from the last phase to the first.
  // The time stays at 0, so the phase advances with the calls and not with the clock.
  for (int round = 0; round < 6; round++) {
    HourglassTick();
    int phase = round % 3;
    for (int e = 139; e <= 141; e++) {
      bool shown = e == visible[phase][0];
      EXPECT_EQ(p[3 * e], shown ? visible[phase][1] : 15) << round << " " << e;
      EXPECT_EQ(p[3 * e + 1], shown ? visible[phase][2] : 0);
      EXPECT_EQ(p[3 * e + 2], shown ? visible[phase][3] : 15);
    }
  }
  HideSandStream();
  // Green alone tells the two states apart: it is 0 when an entry is hidden and at least 28 when
  // it is shown.
  for (int e = 139; e <= 141; e++) EXPECT_EQ(p[3 * e + 1], 0);
}

TEST_F(Screen, SandShadesInBandsOf33_33_34) {
  // Draws the 300 numbers in advance and then sets the same seed again, so DrawSandRow gets the
  // same sequence. This works only as long as it takes exactly one Random(100) per pixel, from
  // left to right.
  machine::SetRandSeed(4242);
  std::vector<unsigned> r;
  for (int i = 0; i < 300; i++) r.push_back(machine::Random(100));
  machine::SetRandSeed(4242);
  // Ten rows of 30 pixels, x 10 to 39 inclusive, use up the 300 numbers.
  for (int row = 0; row < 10; row++) DrawSandRow(10, 100 + row, 39);
  bool edges[4] = {};
  for (int i = 0; i < 300; i++) {
    unsigned v = r[size_t(i)];
    // 0 to 32 gives 137, 33 to 65 gives 138 and 66 to 99 gives 136, which makes bands of 33, 33
    // and 34 values.
    int expected = v <= 32 ? 137 : v <= 65 ? 138 : 136;
    EXPECT_EQ(Pixel(10 + i % 30, 100 + i / 30), expected) << v;
    edges[0] |= v == 32;
    edges[1] |= v == 33;
    edges[2] |= v == 65;
    edges[3] |= v == 66;
  }
  // Makes sure the seed produced at least one value next to a band limit; otherwise limits that
  // are off by one could pass unnoticed.
  EXPECT_TRUE(edges[0] || edges[1] || edges[2] || edges[3]);
}

TEST_F(Screen, MineHitFlashSweepsWhileTheBackgroundFlashes) {
  for (bool sound : {true, false}) {
    Background();
    DrawMainScreen();
    SoundOn = sound;
    GrainIndex = 80;  // the stream runs to y 128
    size_t before = LogSize();
    uint64_t frames = headless::FramesPresented();
    uint64_t t0 = timing::NowMicros();
    MineHitFlash();
    uint64_t took = timing::NowMicros() - t0;
    std::vector<unsigned> tones;
    for (size_t i = before; i < LogSize(); i++) tones.push_back(headless::SpeakerLog()[i].hz);
    if (sound) {
      // 44 tones, one for each i from 257 to 300, and a closing 0.
      ASSERT_EQ(tones.size(), 45u);
      // The squares wrap at 16 bits: 257 * 257 is 66049 and gives 513, 300 * 300 is 90000 and
      // gives 24464.
      for (int i = 257; i <= 300; i++) EXPECT_EQ(tones[size_t(i - 257)], unsigned((i * i) % 65536));
      EXPECT_EQ(tones.back(), 0u);
    } else {
      EXPECT_TRUE(tones.empty());
    }
    // About a tenth of a second, as on the original (88 ms of waits and the
    // drawing), with the frames a 70 Hz display catches in it: a short zap.
    EXPECT_GE(took, 88000u);
    EXPECT_LE(took, 100000u);
    // A frame at 70 Hz lasts about 14286 microseconds, so 88000 to 100000 make 6 whole frames. One
    // more or less is allowed, depending on where in a frame the flash starts.
    uint64_t shown = headless::FramesPresented() - frames;
    EXPECT_GE(shown, took / 14286 - 1);
    EXPECT_LE(shown, took / 14286 + 1);
    const uint8_t* p = PaletteData();
    // The flash works on the background's palette entry, which must be back at its game colour
    // afterwards, or the whole screen would stay tinted.
    EXPECT_EQ(p[3 * 255], 15);
    EXPECT_EQ(p[3 * 255 + 1], 0);
    // The sweep must leave the stream as it was, with the entry chosen by y % 3: row 95 has 141,
    // row 96 has 139 and row 97 has 140.
    for (int y = 95; y <= 128; y++) EXPECT_EQ(Pixel(279, y), 139 + y % 3);
  }
}

}  // namespace

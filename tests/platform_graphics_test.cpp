// Pixel tests of the graphics primitives against worked expectations.
#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "platform/console.h"
#include "platform/core.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/render.h"
#include "tests/support.h"

using namespace graph;
using support::Pixel;

namespace {

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { support::StartGraphics(); }
  // Pixels of colour c as (x, y) pairs.
  static std::set<std::pair<int, int>> Coloured(int c) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++)
        if (Pixel(x, y) == c) s.insert({x, y});
    return s;
  }
};

TEST_F(Graphics, LinesInEveryOctantIncludeBothEndsAndAreConnected) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{10, 10, 30, 15}, {10, 10, 15, 30}, {10, 10, 5, 30}, {30, 10, 10, 15},
                        {30, 30, 10, 25}, {30, 30, 25, 10}, {10, 30, 15, 10}, {10, 30, 30, 25},
                        {50, 50, 50, 50}, {0, 0, 319, 0}, {5, 5, 5, 100}};
  for (const auto& c : cases) {
    std::memset(ScreenMemory(), 0, ScreenBytes);
    SetColor(7);
    Line(c.x1, c.y1, c.x2, c.y2);
    auto px = Coloured(7);
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    EXPECT_TRUE(px.count({c.x1, c.y1}));
    EXPECT_TRUE(px.count({c.x2, c.y2}));
    int expected = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
    EXPECT_EQ(int(px.size()), expected);
    for (auto [x, y] : px) {  // each pixel but the ends has a neighbour on both sides
      int n = 0;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
          if ((dx || dy) && px.count({x + dx, y + dy})) n++;
      bool end = (x == c.x1 && y == c.y1) || (x == c.x2 && y == c.y2);
      if (expected > 1) {
        EXPECT_GE(n, end ? 1 : 2);
      }
    }
  }
}

TEST_F(Graphics, ThickLinesAreThreePixelsAcrossTheirDirection) {
  SetColor(9);
  SetLineStyle(SolidLn, 1, ThickWidth);
  Line(20, 40, 60, 40);
  Line(100, 20, 100, 60);
  SetLineStyle(SolidLn, 1, NormWidth);
  for (int x = 20; x <= 60; x++)
    for (int y = 38; y <= 42; y++) EXPECT_EQ(Pixel(x, y), (y >= 39 && y <= 41) ? 9 : 0) << x << "," << y;
  for (int y = 20; y <= 60; y++)
    for (int x = 98; x <= 102; x++) EXPECT_EQ(Pixel(x, y), (x >= 99 && x <= 101) ? 9 : 0);
  Line(0, 100, 10, 100);  // back to one pixel
  EXPECT_EQ(Pixel(5, 101), 0);
}

TEST_F(Graphics, RectangleIsFourEdgesAndBarFillsWithCornersInAnyOrder) {
  SetColor(5);
  Rectangle(10, 10, 20, 15);
  for (int y = 9; y <= 16; y++)
    for (int x = 9; x <= 21; x++) {
      bool edge = (x == 10 || x == 20) && y >= 10 && y <= 15;
      edge |= (y == 10 || y == 15) && x >= 10 && x <= 20;
      EXPECT_EQ(Pixel(x, y), edge ? 5 : 0);
    }
  SetFillStyle(SolidFill, 6);
  Bar(60, 50, 40, 30);  // swapped corners
  EXPECT_EQ(Coloured(6).size(), 21u * 21u);
  EXPECT_EQ(Pixel(40, 30), 6);
  EXPECT_EQ(Pixel(60, 50), 6);
  EXPECT_EQ(Pixel(61, 50), 0);
  SetFillStyle(SolidFill, 8);
  Bar(310, 190, 330, 210);  // clipped at the screen's edge
  EXPECT_EQ(Coloured(8).size(), 10u * 10u);
}

TEST_F(Graphics, FillPolyFillsThenOutlinesInTheLineColour) {
  const PointType tri[] = {{225, 52}, {216, 61}, {234, 61}, {225, 52}};
  SetFillStyle(SolidFill, 122);
  SetColor(123);
  FillPoly(4, tri);
  EXPECT_EQ(Pixel(225, 52), 123);
  EXPECT_EQ(Pixel(216, 61), 123);
  EXPECT_EQ(Pixel(234, 61), 123);
  EXPECT_EQ(Pixel(225, 61), 123);  // bottom edge is outline
  EXPECT_EQ(Pixel(225, 57), 122);  // inside
  EXPECT_EQ(Pixel(217, 55), 0);    // outside
  for (int y = 52; y <= 61; y++) {
    int first = -1, last = -1;
    for (int x = 210; x <= 240; x++)
      if (Pixel(x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    for (int x = first; x <= last; x++) EXPECT_NE(Pixel(x, y), 0) << "gap at " << x << "," << y;
    EXPECT_EQ(Pixel(first, y), 123);
    EXPECT_EQ(Pixel(last, y), 123);
  }
}

TEST_F(Graphics, ImagesCopyAndXorTwiceRestores) {
  for (int i = 0; i < ScreenBytes; i++) ScreenMemory()[i] = uint8_t(i * 7);
  std::vector<uint8_t> before(ScreenMemory(), ScreenMemory() + ScreenBytes);
  EXPECT_EQ(ImageSize(10, 12, 20, 18), 4u + 11 * 7);
  std::vector<uint8_t> img(ImageSize(10, 12, 20, 18));
  GetImage(10, 12, 20, 18, img.data());
  PutImage(100, 100, img.data(), XorPut);
  PutImage(100, 100, img.data(), XorPut);
  EXPECT_EQ(std::vector<uint8_t>(ScreenMemory(), ScreenMemory() + ScreenBytes), before);
  PutImage(200, 50, img.data(), CopyPut);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 11; x++) EXPECT_EQ(Pixel(200 + x, 50 + y), before[(12 + y) * 320 + 10 + x]);
  std::vector<uint8_t> copied(ScreenMemory(), ScreenMemory() + ScreenBytes);
  PutImage(315, 196, img.data(), XorPut);  // clipped at the corner, twice
  PutImage(315, 196, img.data(), XorPut);
  EXPECT_EQ(std::vector<uint8_t>(ScreenMemory(), ScreenMemory() + ScreenBytes), copied);
}

TEST_F(Graphics, PaletteChangesRecolourWithoutTouchingScreenMemory) {
  SetFillStyle(SolidFill, 42);
  Bar(0, 0, 319, 199);
  std::vector<uint8_t> before(ScreenMemory(), ScreenMemory() + ScreenBytes);
  SetRGBPalette(42, 63, 0, 31);
  EXPECT_EQ(std::vector<uint8_t>(ScreenMemory(), ScreenMemory() + ScreenBytes), before);
  std::vector<uint32_t> argb(64000);
  render::RenderGraphics(argb.data());
  EXPECT_EQ(argb[12345], 0xFFFF007Du);
  SetRGBPalette(42, 0, 63, 0);
  render::RenderGraphics(argb.data());
  EXPECT_EQ(argb[0], 0xFF00FF00u);
}

TEST(Palette, EverySixBitValueMapsOnceToEightBits) {
  EXPECT_EQ(render::Dac6To8[0], 0);
  EXPECT_EQ(render::Dac6To8[63], 255);
  for (int v = 1; v < 64; v++) {
    EXPECT_GT(render::Dac6To8[v], render::Dac6To8[v - 1]);
    EXPECT_NEAR(render::Dac6To8[v], v * 255.0 / 63, 0.5);
  }
}

TEST(Palette, StartUpPaletteIsTheStandardVgaOne) {
  uint8_t rgb[3];
  struct Case {
    int index, r, g, b;
  };
  const Case cases[] = {{0, 0, 0, 0},      {4, 42, 0, 0},   {15, 63, 63, 63}, {16, 0, 0, 0},
                        {31, 63, 63, 63},  {32, 0, 0, 63},  {40, 63, 0, 0},   {48, 0, 63, 0},
                        {56, 31, 31, 63},  {104, 0, 0, 28}, {176, 0, 0, 16},  {247, 11, 12, 16},
                        {248, 0, 0, 0},    {255, 0, 0, 0}};
  for (const auto& c : cases) {
    DefaultPaletteEntry(c.index, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.index;
    EXPECT_EQ(rgb[1], c.g) << c.index;
    EXPECT_EQ(rgb[2], c.b) << c.index;
  }
}

// What a frame must show anew: drawn pixels, and wherever a changed
// palette entry lies, with the colours of a row learnt once and learnt
// again only after it was drawn into.
TEST(Present, ChangedSpansCoverDrawingAndChangedColours) {
  std::vector<uint8_t> vram(64000, 0);
  int16_t dirtyFrom[200], dirtyTo[200], from[200], to[200];
  bool pending[256] = {};
  auto clean = [&] {
    for (int y = 0; y < 200; y++) dirtyFrom[y] = 320, dirtyTo[y] = -1;
    for (bool& p : pending) p = false;
  };
  auto spans = std::make_unique<render::SpanCache>();
  vram[7 * 320 + 3] = vram[7 * 320 + 300] = 42;  // colour 42 at both ends of row 7
  vram[9 * 320 + 50] = 42;
  clean();
  render::ChangedSpans(vram.data(), dirtyFrom, dirtyTo, pending, true, *spans, from, to);
  for (int y = 0; y < 200; y++) ASSERT_TRUE(from[y] == 0 && to[y] == 319) << y;

  clean();
  dirtyFrom[5] = 10, dirtyTo[5] = 12;
  pending[42] = true;
  render::ChangedSpans(vram.data(), dirtyFrom, dirtyTo, pending, false, *spans, from, to);
  for (int y = 0; y < 200; y++) {
    SCOPED_TRACE(y);
    if (y == 5) EXPECT_TRUE(from[y] == 10 && to[y] == 12);
    else if (y == 7) EXPECT_TRUE(from[y] == 3 && to[y] == 300);
    else if (y == 9) EXPECT_TRUE(from[y] == 50 && to[y] == 50);
    else EXPECT_GT(from[y], to[y]);
  }
  // Row 7 drawn into: its right pixel of 42 is gone, so a later change
  // of 42 shows only the left one (the row is looked at anew).
  vram[7 * 320 + 300] = 1;
  clean();
  dirtyFrom[7] = dirtyTo[7] = 300;
  render::ChangedSpans(vram.data(), dirtyFrom, dirtyTo, pending, false, *spans, from, to);
  EXPECT_TRUE(from[7] == 300 && to[7] == 300);
  clean();
  pending[42] = true;
  render::ChangedSpans(vram.data(), dirtyFrom, dirtyTo, pending, false, *spans, from, to);
  EXPECT_TRUE(from[7] == 3 && to[7] == 3);
  EXPECT_TRUE(from[9] == 50 && to[9] == 50);
  // A colour no pixel holds changes nothing.
  clean();
  pending[43] = true;
  render::ChangedSpans(vram.data(), dirtyFrom, dirtyTo, pending, false, *spans, from, to);
  for (int y = 0; y < 200; y++) ASSERT_GT(from[y], to[y]) << y;
}

// The window's scaling gives every source pixel the same weight at any
// size: its shares over the output add up to out / in exactly, blending
// happens only on the pixel that straddles two, and an integer multiple
// keeps the exact colours.
TEST(Present, SharpScalingWeighsEveryPixelAlike) {
  for (auto [in, out] : {std::pair{200, 720}, std::pair{320, 960}, std::pair{200, 1200}, std::pair{320, 1280},
                         std::pair{400, 720}, std::pair{640, 960}, std::pair{200, 1025}}) {
    SCOPED_TRACE(std::to_string(in) + " to " + std::to_string(out));
    render::SharpAxis a;
    render::BuildSharpAxis(in, out, a);
    std::vector<double> weight(size_t(in), 0);
    int blended = 0;
    for (int i = 0; i < out; i++) {
      weight[size_t(a.first[size_t(i)])] += a.share[size_t(i)] / 256.0;
      if (a.share[size_t(i)] < 256) {
        weight[size_t(a.first[size_t(i)] + 1)] += 1 - a.share[size_t(i)] / 256.0;
        blended++;
      }
    }
    for (int s = 0; s < in; s++) EXPECT_NEAR(weight[size_t(s)], double(out) / in, 0.02) << s;
    EXPECT_LE(blended, in);  // at most one straddling pixel per boundary
    if (out % in == 0) {
      EXPECT_EQ(blended, 0);
    }
    int o0, o1;
    render::OutputRange(a, 10, 10, o0, o1);
    for (int i = 0; i < out; i++) {
      bool touches = a.first[size_t(i)] == 10 || (a.share[size_t(i)] < 256 && a.first[size_t(i)] + 1 == 10);
      EXPECT_EQ(touches, i >= o0 && i < o1) << i;
    }
  }
  // 1600 x 1200: five by six of every pixel, in its exact colour.
  std::vector<uint32_t> src(64000);
  for (size_t i = 0; i < src.size(); i++) src[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  render::SharpAxis ax, ay;
  render::BuildSharpAxis(320, 1600, ax);
  render::BuildSharpAxis(200, 1200, ay);
  std::vector<uint32_t> out(1600 * 1200);
  render::ScaleSharp(src.data(), 320, ax, ay, 0, 1600, 0, 1200, reinterpret_cast<uint8_t*>(out.data()), 1600 * 4);
  for (int y = 0; y < 1200; y += 7)
    for (int x = 0; x < 1600; x += 3) ASSERT_EQ(out[size_t(y * 1600 + x)], src[size_t(y / 6 * 320 + x / 5)]);
  // 3.6 rows a pixel: a row inside a pixel is its colour, a row across
  // two pixels lies between them.
  render::BuildSharpAxis(200, 720, ay);
  render::BuildSharpAxis(320, 960, ax);
  std::vector<uint32_t> bars(64000);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) bars[size_t(y * 320 + x)] = y % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  std::vector<uint32_t> o(960 * 720);
  render::ScaleSharp(bars.data(), 320, ax, ay, 0, 960, 0, 720, reinterpret_cast<uint8_t*>(o.data()), 960 * 4);
  EXPECT_EQ(o[0], 0xFF000000u);
  EXPECT_EQ(o[size_t(2 * 960)], 0xFF000000u);
  uint32_t edge = o[size_t(3 * 960)] & 0xFF;  // row 3 covers 0.6 of pixel 0 and 0.4 of pixel 1
  EXPECT_NEAR(edge, 0.4 * 255, 3);
  EXPECT_EQ(o[size_t(4 * 960)], 0xFFFFFFFFu);
}

// A frame composed change by change (only what changed converted and
// scaled, as the window and the page do it) is the frame the whole screen
// scales to, after every kind of change: drawing, palette entries, text
// with its blink and cursor. The size blends every border on both axes.
TEST(Present, FramesComposedChangeByChangeAreTheWholeScreenScaled) {
  const int W = 1003, H = 757;
  const render::Rect area = {5, 3, 993, 749};
  std::vector<uint32_t> frame(size_t(W * H)), whole(size_t(W * H));
  bool blinkOn = true;
  auto check = [&](bool all, const std::string& what) {
    std::vector<render::Rect> rects;
    render::ComposeChanges(reinterpret_cast<uint8_t*>(frame.data()), W * 4, area, all, blinkOn, false, rects);
    core::FramePresented();
    std::vector<uint32_t> native;
    int w, h;
    render::RenderNative(native, w, h, blinkOn);
    render::SharpAxis ax, ay;
    render::BuildSharpAxis(w, area.w, ax);
    render::BuildSharpAxis(h, area.h, ay);
    render::ScaleSharp(native.data(), w, ax, ay, 0, area.w, 0, area.h,
                       reinterpret_cast<uint8_t*>(whole.data() + area.y * W + area.x), W * 4);
    for (int y = area.y; y < area.y + area.h; y++)
      for (int x = area.x; x < area.x + area.w; x++)
        ASSERT_EQ(frame[size_t(y * W + x)], whole[size_t(y * W + x)]) << what << " at " << x << ", " << y;
  };
  std::mt19937 random(7);
  auto any = [&](int n) { return int(random() % unsigned(n)); };
  // Straight into the screen memory and the DAC, as the drawing leaves
  // them (the drawing's own pacing would present frames in between).
  auto put = [](int x, int y, int c) {
    if (x < 320 && y < 200 && core::Vram[y * 320 + x] != c) {
      core::Vram[y * 320 + x] = uint8_t(c);
      core::MarkDirty(x, y);
    }
  };

  support::StartGraphics();
  for (int i = 0; i < 256; i++) SetRGBPalette(i, i % 64, (i * 7) % 64, (i * 13) % 64);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) put(x, y, (y / 4 * 37 + x / 40) % 256);
  check(true, "the first frame");
  for (int step = 0; step < 80; step++) {
    int x = any(320), y = any(200), c = any(256), w = 1 + any(8), h = 1 + any(4);
    switch (step % 4) {
      case 0: put(x, y, c); break;
      case 1:
        for (int i = 0; i < w; i++) put(x + i, y, c);
        break;
      case 2:
        for (int j = 0; j < h; j++)
          for (int i = 0; i < w; i++) put(x + i, y + j, c);
        break;
      case 3:
        for (int k = 0; k < 3; k++) core::Palette[3 * c + k] = uint8_t(any(64));
        core::PalettePending[c] = true;
        core::MarkScreenDirty();
        break;
    }
    check(false, "graphics step " + std::to_string(step));
  }

  core::GraphicsMode = false;
  console::ClrScr();
  check(true, "the text screen");
  core::TextCursorShape = 0x0607;
  for (int step = 0; step < 60; step++) {
    switch (step % 4) {
      case 0: console::GotoXY(1 + any(80), 1 + any(25)); break;
      case 1: console::TextColor(any(32)), console::Write(std::string(size_t(1 + any(5)), char('A' + any(26)))); break;
      case 2: render::FollowBlink(blinkOn ? render::BlinkPeriodMicros : 0, blinkOn); break;
      case 3: core::TextCursorShape = step % 8 == 3 ? 0x2000 : uint16_t(0x0007 + 0x0100 * any(7)); break;
    }
    core::MarkScreenDirty();
    check(false, "text step " + std::to_string(step));
  }
  CloseGraph();
}

// The headless runner's picture is the window's frame at 960 x 720, the
// same sharp scaling in graphics and in text mode, so that a PNG shows
// what a player sees.
TEST_F(Graphics, TheRunnersPictureIsTheWindowsFrame) {
  for (int y = 0; y < 200; y++) {
    SetColor(y % 16);
    Line(0, y, 319 - y, y);
  }
  for (int x = 0; x < 320; x += 3) PutPixel(x, x % 200, 15);
  for (bool graphics : {true, false}) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    if (!graphics) {
      CloseGraph();
      for (int i = 0; i < 40; i++) console::Write("\xdb\xb0|" + std::to_string(i));
    }
    int w = 0, h = 0;
    std::vector<uint8_t> picture = headless::ScreenPicture(w, h);
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 720);
    std::vector<uint32_t> frame(size_t(w) * size_t(h));
    std::vector<render::Rect> rects;
    render::ComposeChanges(reinterpret_cast<uint8_t*>(frame.data()), w * 4, {0, 0, w, h}, true,
                           render::BlinkOnAt(headless::VirtualNow()), false, rects);
    int differing = 0;
    for (size_t i = 0; i < frame.size(); i++) {
      const uint8_t* p = &picture[3 * i];
      if (p[0] != uint8_t(frame[i] >> 16) || p[1] != uint8_t(frame[i] >> 8) || p[2] != uint8_t(frame[i])) differing++;
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(GraphicsDeath, DrawingWithoutGraphicsEndsWithTheReport) {
  EXPECT_EXIT(Line(0, 0, 10, 10), ::testing::ExitedWithCode(1), "");
}

}  // namespace

TEST(Window, FirstSizeIsTheLargestMultipleThatFitsUnderATitleBar) {
  // usable area, the window's size
  struct Case {
    int w, h, windowW, windowH;
  };
  // clang-format off
  const Case cases[] = {
    {  640,  480,  320,  240 },  // too small for twice: once all the same
    {  800,  600,  640,  480 },
    { 1024,  768,  960,  720 },  // 720 and a title bar of 40 fill 768 but for 8
    { 1366,  768,  960,  720 },
    { 1366,  738,  640,  480 },  // a panel of 30 leaves no room for the title bar
    { 1280, 1024,  960,  720 },  // 1280 wide leaves no room for the borders
    { 1920, 1080, 1280,  960 },
    { 1920, 1053, 1280,  960 },  // under a top bar
    { 3840, 2160, 2560, 1920 },
  };
  // clang-format on
  for (const Case& c : cases) {
    int k = render::WindowScale(c.w, c.h);
    EXPECT_EQ(320 * k, c.windowW) << c.w << " x " << c.h;
    EXPECT_EQ(240 * k, c.windowH) << c.w << " x " << c.h;
  }
}

// The graphics interface on a 320 x 200 frame of palette indices.
//
// What the game relies on: every figure includes its end points; Bar fills
// without outline with its corners in any order; FillPoly fills and then
// outlines in the line colour; images hold width, height and pixels and an
// XOR put twice restores the screen; a palette change recolours every
// pixel of that index at once. Drawing costs time like on a 1990s PC.
#include "platform/graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/replay.h"
#include "platform/strokefont.h"

namespace graph {

// Keeps the drawing state (colours, line width, font, character size) and turns figures, images
// and text into palette indices in core::Vram. InitGraph must succeed first: it sets active and
// puts the drawing state, the screen and the palette back to their defaults, so colours or styles
// chosen before it are lost. Lines and text end in Plot, bars and polygon fills in FillRect, and
// PutImage writes the frame itself; these three mark as dirty only what changed. The drawing calls
// then charge their time through core::DrawingCost, by the size of the figure and not by how many
// pixels really changed.
static bool active = false;
// Outcome of the last set-up call that recorded one, kept until GraphResult fetches it.
static int result = grOk;
static DetectFunction userDetect = nullptr;
static int colour = 255;
static int fillColour = 255;
static int thickness = NormWidth;
static int font = SmallFont;
// 0 selects the user factors below; another value is a fixed size in quarters, so 4 draws the font
// at its own scale.
static int charSize = 0;
static int userMultX = 1, userDivX = 1, userMultY = 1, userDivY = 1;

// Drawing cost in microseconds, a 1990s PC's pace.
struct DrawingCosts {
  // Cost below is filled by position, so a new field needs its number at the same place there.
  // Bars and images are priced per 16 pixels because one pixel costs less than a whole
  // microsecond: 2 per 16 is an eighth.
  int lineBase, linePixel, textSegment, barBase, barPer16Pixels, putPixel, imageBase,
      imagePer16Pixels, screenCopy;
};
// clang-format off
static constexpr DrawingCosts Cost = {
  // line: base, per pixel; text stroke; bar: base, per 16 px; pixel; image: base, per 16 px; screen copy
     150,  4,                60,          30,   2,              5,     20,   3,                  17000};
// clang-format on

void DefaultPaletteEntry(int index, uint8_t rgb[3]) {
  // Levels run from 0 to 63, the range of the palette registers, not to 255.
  static const uint8_t Grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // Nine hue wheels of 24: three intensities, each in three saturations;
  // each row gives the five levels from low to high.
  static const uint8_t Levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63},
                                       {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},
                                       {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                       {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},
                                       {11, 12, 13, 15, 16}};
  // The table has four parts: 0 to 15 standard colours, 16 to 31 greys, 32 to 247 the wheels (9 x
  // 24 = 216 entries), and 248 to 255 black.
  if (index < 16) {
    std::memcpy(rgb, render::StandardColours[index], 3);
    return;
  }
  if (index < 32) {
    rgb[0] = rgb[1] = rgb[2] = Grey[index - 16];
    return;
  }
  if (index >= 248) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  // Index 37 gives group 0 and h 5, hence seg 1 and k 1: red 63, green 0, blue L[3] = 47, one step
  // from magenta towards red.
  int group = (index - 32) / 24, h = (index - 32) % 24;
  const uint8_t* L = Levels[group];
  // The wheel runs blue, magenta, red, yellow, green, cyan and back.
  auto rampUp = [&](int k) { return L[k]; };
  int r, g, b;
  // Each of the six segments has four steps, so k never reaches 4; the fifth level comes as step 0
  // of the next segment, and no hue appears twice in a wheel.
  int seg = h / 4, k = h % 4;
  int lo = L[0], hi = L[4];
  switch (seg) {
    case 0: r = rampUp(k); g = lo; b = hi; break;       // blue -> magenta
    case 1: r = hi; g = lo; b = L[4 - k]; break;        // magenta -> red
    case 2: r = hi; g = rampUp(k); b = lo; break;       // red -> yellow
    case 3: r = L[4 - k]; g = hi; b = lo; break;        // yellow -> green
    case 4: r = lo; g = hi; b = rampUp(k); break;       // green -> cyan
    default: r = lo; g = L[4 - k]; b = hi; break;       // cyan -> blue
  }
  rgb[0] = uint8_t(r);
  rgb[1] = uint8_t(g);
  rgb[2] = uint8_t(b);
}

static void ResetPalette() {
  for (int i = 0; i < 256; i++) DefaultPaletteEntry(i, &core::Palette[3 * i]);
}

// Shared by InitGraph and SetGraphMode. It leaves result and the installed detect function alone.
static void ResetState() {
  colour = 255;
  fillColour = 255;
  thickness = NormWidth;
  font = SmallFont;
  charSize = 0;
  userMultX = userDivX = userMultY = userDivY = 1;
  std::memset(core::Vram, 0, sizeof core::Vram);
  ResetPalette();
  core::MarkAllRowsDirty();
}

[[noreturn]] static void NotInitialised() {
  console::Writeln("BGI-Fehler: Grafik nicht initialisiert (InitGraph verwenden)");
  machine::Halt(1);
}

// Guards the calls that touch the frame or the palette. The plain setters, such as SetColor, do
// without it since they only store a value.
static inline void Require() {
  if (!active) NotInitialised();
}

// The adapter: the display of the machine, or of the machine recorded.
static bool Adapter() { return replay::Playing() ? replay::RecordedDisplay() : backend::HasDisplay(); }

void DetectGraph(int& driver, int& mode) {
  core::EnsureStarted();
  if (Adapter()) {
    driver = VGA;
    mode = 2;
  } else {
    driver = grNotDetected;
    mode = 0;
  }
}

// Only remembers the function; it runs later, when InitGraph is called with Detect. The 10
// returned is the driver number InitGraph then reports.
int InstallUserDriver(const char* name, DetectFunction detect) {
  (void)name;
  userDetect = detect;
  result = grOk;
  return 10;
}

// Loads nothing: it maps the internal name to the font number for SetTextStyle. A null name counts
// as empty and is refused like an unknown one.
int RegisterBGIfont(const char* internalName) {
  std::string n = internalName ? internalName : "";
  int number = n == "TRIP" ? TriplexFont : n == "LITT" ? SmallFont : n == "SANS" ? SansSerifFont : -1;
  if (number < 0) {
    result = -13;  // not a font file
    return -13;
  }
  result = grOk;
  return number;
}

void InitGraph(int& driver, int& mode, const char* path) {
  (void)path;
  core::EnsureStarted();
  if (driver == Detect) {
    int d = 0, m = 0;
    DetectGraph(d, m);
    if (d < 0) {
      result = grNotDetected;
      driver = grNotDetected;
      return;
    }
    // An installed function has the last word once a display is found: a negative answer refuses
    // graphics, any other becomes the mode.
    if (userDetect) {
      int16_t r = userDetect();
      if (r < 0) {
        result = grNotDetected;
        driver = grNotDetected;
        return;
      }
      mode = r;
      driver = 10;
    } else {
      driver = d;
      mode = m;
    }
  } else if (!Adapter()) {
    result = grNotDetected;
    return;
  }
  active = true;
  result = grOk;
  core::GraphicsMode = true;
  ResetState();
  backend::ModeChanged();
}

// Clears the screen and resets colours, text style and palette too. After CloseGraph it only
// records grNoInitGraph; InitGraph is needed again.
void SetGraphMode(int m) {
  (void)m;
  if (!active) {
    result = grNoInitGraph;
    return;
  }
  ResetState();
  core::GraphicsMode = true;
  backend::ModeChanged();
}

void CloseGraph() {
  if (!active) return;
  active = false;
  core::GraphicsMode = false;
  console::ClrScr();
  backend::ModeChanged();
  core::MarkScreenDirty();
}

// Reading clears the result, so a caller that needs it twice must keep a copy.
int GraphResult() {
  int r = result;
  result = grOk;
  return r;
}

bool GraphicsActive() { return active; }
int GetMaxX() { return ScreenWidth - 1; }
int GetMaxY() { return ScreenHeight - 1; }

void SetRGBPalette(int index, int r, int g, int b) {
  Require();
  if (index < 0 || index > 255) return;
  uint8_t* p = &core::Palette[3 * index];
  // Only the low six bits count: 63 is full intensity and 64 wraps to 0.
  uint8_t nr = uint8_t(r & 63), ng = uint8_t(g & 63), nb = uint8_t(b & 63);
  // Setting a colour to what it already is must not cause a redraw.
  if (p[0] == nr && p[1] == ng && p[2] == nb) return;
  // No wait for the frame: a flash keeps its length, and a frame shows the
  // palette as it is at that moment, as a 70 Hz display would have caught it.
  p[0] = nr;
  p[1] = ng;
  p[2] = nb;
  core::PalettePending[index] = true;
  core::MarkScreenDirty();
}

void SetColor(int c) { colour = c & 255; }
int GetColor() { return colour; }
void SetFillStyle(int pattern, int c) {
  (void)pattern;
  fillColour = c & 255;
}
void SetLineStyle(int style, unsigned pattern, int thick) {
  (void)style;
  (void)pattern;
  thickness = thick == ThickWidth ? ThickWidth : NormWidth;
}

// Only pixels that change make their row to be shown anew.
static inline void Plot(int x, int y, int c) {
  // The unsigned comparison catches negative coordinates as well, since -1 becomes a huge number.
  // Line and text code relies on this clipping and passes points outside the screen.
  if (unsigned(x) < unsigned(ScreenWidth) && unsigned(y) < unsigned(ScreenHeight)) {
    uint8_t& p = core::Vram[y * ScreenWidth + x];
    if (p != uint8_t(c)) {
      p = uint8_t(c);
      core::MarkDirty(x, y);
    }
  }
}

// Bresenham from end point to end point, both included.
static int ThinLine(int x1, int y1, int x2, int y2, int c) {
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // From (0,0) to (3,1) err starts at 2, and the pixels are (0,0), (1,0), (2,1), (3,1), so n is 4.
  // Points off the screen are walked and counted too.
  int err = dx + dy, n = 0;
  for (;;) {
    Plot(x1, y1, c);
    n++;
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
  return n;
}

static void DrawLine(int x1, int y1, int x2, int y2, int base) {
  int n;
  if (thickness == ThickWidth) {
    // The three copies are shifted across the main direction: up and down for a flat line,
    // sideways for a steep one. Shifted along it they would mostly overlap and the line would stay
    // thin.
    bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
    n = 0;
    for (int o = -1; o <= 1; o++)
      n += flat ? ThinLine(x1, y1 + o, x2, y2 + o, colour) : ThinLine(x1 + o, y1, x2 + o, y2, colour);
  } else {
    n = ThinLine(x1, y1, x2, y2, colour);
  }
  core::DrawingCost(uint64_t(base + Cost.linePixel * n));
}

void Line(int x1, int y1, int x2, int y2) {
  Require();
  DrawLine(x1, y1, x2, y2, Cost.lineBase);
}

void Rectangle(int x1, int y1, int x2, int y2) {
  Require();
  DrawLine(x1, y1, x2, y1, Cost.lineBase);
  DrawLine(x2, y1, x2, y2, Cost.lineBase);
  DrawLine(x2, y2, x1, y2, Cost.lineBase);
  DrawLine(x1, y2, x1, y1, Cost.lineBase);
}

static int FillRect(int x1, int y1, int x2, int y2, int c) {
  // Sorting has to come before clipping. A bar wholly outside then ends with crossed limits, such
  // as 330 to 319, and returns 0 before any row is touched.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, ScreenWidth - 1);
  y2 = std::min(y2, ScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return 0;
  for (int y = y1; y <= y2; y++) {
    uint8_t* row = &core::Vram[y * ScreenWidth + x1];
    size_t n = size_t(x2 - x1 + 1);
    // The first differing pixel causes the whole span to be set and both its ends marked; a span
    // already in this colour is left unmarked.
    for (size_t i = 0; i < n; i++)
      if (row[i] != uint8_t(c)) {
        std::memset(row, c, n);
        core::MarkDirty(x1, y);
        core::MarkDirty(x2, y);
        break;
      }
  }
  return (x2 - x1 + 1) * (y2 - y1 + 1);
}

void Bar(int x1, int y1, int x2, int y2) {
  Require();
  int n = FillRect(x1, y1, x2, y2, fillColour);
  // A visible area of 100 x 50 costs 30 + 2 * 5000 / 16 = 655 microseconds.
  core::DrawingCost(uint64_t(Cost.barBase + Cost.barPer16Pixels * n / 16));
}

void FillPoly(int numPoints, const PointType* pts) {
  Require();
  if (numPoints < 2) return;
  int minY = pts[0].y, maxY = pts[0].y;
  for (int i = 1; i < numPoints; i++) {
    minY = std::min<int>(minY, pts[i].y);
    maxY = std::max<int>(maxY, pts[i].y);
  }
  int filled = 0;
  std::vector<double> xs;
  for (int y = minY; y <= maxY; y++) {
    xs.clear();
    for (int i = 0; i < numPoints; i++) {
      const PointType& a = pts[i];
      const PointType& b = pts[(i + 1) % numPoints];
      if (a.y == b.y) continue;
      int lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      // An edge owns its upper end but not its lower one, so a corner where one edge ends and the
      // next goes on downwards counts once and the crossings stay paired. The lowest row gets no
      // fill; the outline covers it.
      if (y < lo || y >= hi) continue;
      xs.push_back(a.x + double(y - a.y) * (b.x - a.x) / double(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings are taken in pairs, inside between first and second, outside up to the
    // third. For the triangle (0,0), (10,0), (0,10), row 5 crosses at 0 and 5 and fills columns 0
    // to 5.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // The small tolerance keeps a crossing that should be a whole column from losing that pixel
      // to floating-point error.
      int xa = int(std::ceil(xs[k] - 1e-9)), xb = int(std::floor(xs[k + 1] + 1e-9));
      if (xa <= xb) filled += FillRect(xa, y, xb, y, fillColour);
    }
  }
  core::DrawingCost(uint64_t(Cost.barBase + Cost.barPer16Pixels * filled / 16));
  for (int i = 0; i + 1 < numPoints; i++) DrawLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, Cost.lineBase);
}

void PutPixel(int x, int y, int c) {
  Require();
  Plot(x, y, c & 255);
  core::DrawingCost(uint64_t(Cost.putPixel));
}

int GetPixel(int x, int y) {
  Require();
  if (unsigned(x) < unsigned(ScreenWidth) && unsigned(y) < unsigned(ScreenHeight))
    return core::Vram[y * ScreenWidth + x];
  return 0;
}

// Bytes the caller must provide for GetImage: two 16-bit sizes, then one byte a pixel. (0,0) to
// (9,4) needs 4 + 50 = 54.
unsigned ImageSize(int x1, int y1, int x2, int y2) {
  unsigned w = unsigned(std::abs(x2 - x1) + 1), h = unsigned(std::abs(y2 - y1) + 1);
  return 4 + w * h;
}

void GetImage(int x1, int y1, int x2, int y2, void* bitmap) {
  Require();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  auto* p = static_cast<uint8_t*>(bitmap);
  uint16_t w = uint16_t(x2 - x1 + 1), h = uint16_t(y2 - y1 + 1);
  // Copied bytewise, as the caller's buffer need not be aligned for 16-bit access.
  std::memcpy(p, &w, 2);
  std::memcpy(p + 2, &h, 2);
  uint8_t* px = p + 4;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) *px++ = uint8_t(GetPixel(x, y));
  core::DrawingCost(uint64_t(Cost.imageBase + Cost.imagePer16Pixels * w * h / 16));
}

void PutImage(int x0, int y0, const void* bitmap, int op) {
  Require();
  const auto* p = static_cast<const uint8_t*>(bitmap);
  uint16_t w, h;
  std::memcpy(&w, p, 2);
  std::memcpy(&h, p + 2, 2);
  const uint8_t* px = p + 4;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int sx = x0 + x, sy = y0 + y;
      uint8_t v = px[y * w + x];
      // Clipped pixel by pixel, so an image may hang over any edge; the cost still covers its full
      // size.
      if (unsigned(sx) >= unsigned(ScreenWidth) || unsigned(sy) >= unsigned(ScreenHeight)) continue;
      uint8_t& d = core::Vram[sy * ScreenWidth + sx];
      // With XorPut a 0 in the image leaves the screen as it is.
      uint8_t n = op == XorPut ? uint8_t(d ^ v) : v;
      if (n != d) {
        d = n;
        core::MarkDirty(sx, sy);
      }
    }
  core::DrawingCost(uint64_t(Cost.imageBase + Cost.imagePer16Pixels * w * h / 16));
}

// ---------------------------------------------------------------- text

static const strokefont::Font& CurrentFont() {
  switch (font) {
    case TriplexFont: return strokefont::TriplexFontData();
    case SansSerifFont: return strokefont::SansSerifFontData();
    default: return strokefont::SmallFontData();
  }
}

static double ScaleX() { return charSize == 0 ? double(userMultX) / userDivX : charSize / 4.0; }
static double ScaleY() { return charSize == 0 ? double(userMultY) / userDivY : charSize / 4.0; }

// A size other than 0 overrides the user factors but keeps them; size 0 brings them back.
void SetTextStyle(int f, int direction, int size) {
  (void)direction;
  font = (f >= 1 && f <= 3) ? f : SmallFont;
  charSize = size;
}

void SetUserCharSize(int multX, int divX, int multY, int divY) {
  // A zero divisor leaves everything unchanged, which keeps ScaleX and ScaleY from dividing by
  // zero.
  if (divX == 0 || divY == 0) return;
  userMultX = multX;
  userDivX = divX;
  userMultY = multY;
  userDivY = divY;
  charSize = 0;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The row heights of the fonts
// depend on this: 7.92 units at 100/90 are 8.8 and land on row 9.
static inline int Round(double v) { return int(std::floor(v + 0.5)); }

void OutTextXY(int x, int y, const std::string& text) {
  Require();
  const strokefont::Font& f = CurrentFont();
  double sx = ScaleX(), sy = ScaleY();
  // The pen stays in font units and each point is scaled and rounded from it, so rounding errors
  // don't add up along the text.
  double pen = 0;
  for (unsigned char c : text) {
    // A character the font lacks is drawn as a blank, advance included.
    const strokefont::Glyph& g = f.glyphs[c].present ? f.glyphs[c] : f.glyphs[uint8_t(' ')];
    for (const auto& stroke : g.strokes) {
      if (stroke.size() == 1) {
        Plot(x + Round((pen + stroke[0].x) * sx), y + Round(stroke[0].y * sy), colour);
        core::DrawingCost(uint64_t(Cost.putPixel));
        continue;
      }
      for (size_t i = 0; i + 1 < stroke.size(); i++) {
        int ax = x + Round((pen + stroke[i].x) * sx), ay = y + Round(stroke[i].y * sy);
        int bx = x + Round((pen + stroke[i + 1].x) * sx), by = y + Round(stroke[i + 1].y * sy);
        // Calls ThinLine directly, so strokes stay one pixel wide even after SetLineStyle chose
        // thick lines.
        int n = ThinLine(ax, ay, bx, by, colour);
        core::DrawingCost(uint64_t(Cost.textSegment + Cost.linePixel * n));
      }
    }
    pen += g.advance;
  }
}

int TextHeight(const std::string& text) {
  (void)text;
  return Round(CurrentFont().height * ScaleY());
}

int TextWidth(const std::string& text) {
  return Round(strokefont::TextWidthUnits(CurrentFont(), text) * ScaleX());
}

// Writing through this pointer bypasses the dirty marking, so ScreenMemoryChanged must follow for
// the change to show. Rows are ScreenWidth bytes apart.
uint8_t* ScreenMemory() {
  Require();
  return core::Vram;
}
const uint8_t* PaletteData() { return core::Palette; }
void ScreenMemoryChanged() { core::MarkAllRowsDirty(); }
// A block copy of the whole screen takes about one display frame.
void ScreenMemoryCopied() { core::DrawingCost(Cost.screenCopy); }

}  // namespace graph

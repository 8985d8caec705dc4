/*
 * Turns the video memory, palette and text cells kept in core into 32-bit pixels, limiting a
 * frame's work to what changed. ComposeChanges asks ChangedSpans or ChangedCells which columns
 * changed, converts those into a native-size picture it keeps, and has ScaleSpans scale them into
 * the frame and collect the rectangles. The caches and that picture are statics describing the
 * last composed frame, so calls must not overlap, and a new frame, a mode switch or another byte
 * order needs all set. RenderNative and PictureRgb use the same conversion and scaling but convert
 * the whole screen each time.
 */
#include "platform/render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core.h"

namespace render {

// Adding 31, half the divisor, rounds to nearest: 21 gives 5386 / 63 = 85, 42 gives 170, and 63
// gives exactly 255.
static constexpr uint8_t Expand(int v) { return uint8_t((v * 255 + 31) / 63); }

// clang-format off
const uint8_t Dac6To8[64] = {
  Expand(0),  Expand(1),  Expand(2),  Expand(3),  Expand(4),  Expand(5),  Expand(6),  Expand(7),
  Expand(8),  Expand(9),  Expand(10), Expand(11), Expand(12), Expand(13), Expand(14), Expand(15),
  Expand(16), Expand(17), Expand(18), Expand(19), Expand(20), Expand(21), Expand(22), Expand(23),
  Expand(24), Expand(25), Expand(26), Expand(27), Expand(28), Expand(29), Expand(30), Expand(31),
  Expand(32), Expand(33), Expand(34), Expand(35), Expand(36), Expand(37), Expand(38), Expand(39),
  Expand(40), Expand(41), Expand(42), Expand(43), Expand(44), Expand(45), Expand(46), Expand(47),
  Expand(48), Expand(49), Expand(50), Expand(51), Expand(52), Expand(53), Expand(54), Expand(55),
  Expand(56), Expand(57), Expand(58), Expand(59), Expand(60), Expand(61), Expand(62), Expand(63),
};

// Components are 0..63 and pass through Dac6To8 like palette entries; entry 6 has its green halved
// to 21, which makes it brown instead of dark yellow.
const uint8_t StandardColours[16][3] = {
  {  0,  0,  0 }, {  0,  0, 42 }, {  0, 42,  0 }, {  0, 42, 42 },
  { 42,  0,  0 }, { 42,  0, 42 }, { 42, 21,  0 }, { 42, 42, 42 },
  { 21, 21, 21 }, { 21, 21, 63 }, { 21, 63, 21 }, { 21, 63, 63 },
  { 63, 21, 21 }, { 63, 21, 63 }, { 63, 63, 21 }, { 63, 63, 63 },
};
// clang-format on

uint32_t Argb(const uint8_t* rgb6) {
  // The masks keep a component above 63 from indexing past the 64-entry table.
  return 0xFF000000u | uint32_t(Dac6To8[rgb6[0] & 63]) << 16 | uint32_t(Dac6To8[rgb6[1] & 63]) << 8 |
         Dac6To8[rgb6[2] & 63];
}

// Tries the next multiple until one side no longer fits. A usable area of 1920 x 1040 gives 4: 240
// * 4 + 40 = 1000 fits, while 240 * 5 + 40 = 1240 does not. An area too small even for 1 still
// gets 1.
int WindowScale(int usableWidth, int usableHeight) {
  int k = 1;
  while (320 * (k + 1) + SideRoom <= usableWidth && 240 * (k + 1) + TitleBarRoom <= usableHeight) k++;
  return k;
}

void PaletteLookup(const uint8_t* palette768, uint32_t lut[256]) {
  for (int i = 0; i < 256; i++) lut[i] = Argb(&palette768[3 * i]);
}

// Converts all 64000 pixels whatever changed; out must have room for them.
void RenderGraphics(uint32_t* out) {
  uint32_t lut[256];
  PaletteLookup(core::Palette, lut);
  for (int i = 0; i < 64000; i++) out[i] = lut[core::Vram[i]];
}

// One row of the text screen, 16 pixel rows of 640, into the picture.
static void RenderTextRow(uint32_t* out, int row, bool blinkOn) {
  // Built on the first call and kept: text colours come from the fixed table, so changes to
  // core::Palette do not reach them.
  static const auto colours = [] {
    std::array<uint32_t, 16> c;
    for (int i = 0; i < 16; i++) c[size_t(i)] = Argb(StandardColours[i]);
    return c;
  }();
  for (int col = 0; col < 80; col++) {
    uint8_t ch = core::TextCells[2 * (row * 80 + col)];
    uint8_t at = core::TextCells[2 * (row * 80 + col) + 1];
    // Bit 7 of the attribute means blinking, so only three bits are left for the background and it
    // can be one of the first eight colours only.
    uint32_t fg = colours[size_t(at & 15)], bg = colours[size_t((at >> 4) & 7)];
    bool hidden = (at & 0x80) && !blinkOn;
    // These start values form an empty range, so a cell without the cursor matches no scan line.
    int cursorFrom = 99, cursorTo = -1;
    if (row == core::TextCursorY && col == core::TextCursorX && !(core::TextCursorShape & 0x2000) &&
        blinkOn) {
      // Scan lines of an 8-line cell, doubled for the 16-line font.
      cursorFrom = ((core::TextCursorShape >> 8) & 31) * 2;
      // The end line takes both of its doubled rows, hence the + 1: shape 0x0607 covers font rows
      // 12 to 15. A start line below the end line draws no cursor.
      cursorTo = (core::TextCursorShape & 31) * 2 + 1;
    }
    for (int y = 0; y < 16; y++) {
      uint8_t bits = hidden ? 0 : ConsoleFont[ch][y];
      // Comes after the blink test, so the cursor shows in the foreground colour even over a
      // hidden character.
      if (y >= cursorFrom && y <= cursorTo) bits = 0xFF;
      uint32_t* p = out + (row * 16 + y) * TextPixelWidth + col * 8;
      for (int x = 0; x < 8; x++) p[x] = (bits & (0x80 >> x)) ? fg : bg;
    }
  }
}

void RenderText(uint32_t* out, bool blinkOn) {
  for (int row = 0; row < 25; row++) RenderTextRow(out, row, blinkOn);
}

// ChangedCells tests for blinking cells only in marked rows, so a phase change has to be marked
// here before the frame is composed. In graphics mode lastOn stays untouched, and the first call
// back in text mode compares with the old phase.
void FollowBlink(uint64_t micros, bool& lastOn) {
  if (core::GraphicsMode) return;
  bool on = BlinkOnAt(micros);
  if (on == lastOn) return;
  lastOn = on;
  for (int r = 0; r < 25; r++) {
    bool blinks = !(core::TextCursorShape & 0x2000) && r == core::TextCursorY;
    for (int c = 0; c < 80 && !blinks; c++) blinks = core::TextCells[2 * (r * 80 + c) + 1] & 0x80;
    if (blinks) core::MarkTextRowDirty(r);
  }
}

void RenderNative(std::vector<uint32_t>& out, int& width, int& height, bool blinkOn) {
  if (core::GraphicsMode) {
    width = 320;
    height = 200;
    out.resize(64000);
    RenderGraphics(out.data());
  } else {
    width = TextPixelWidth;
    height = TextPixelHeight;
    out.resize(size_t(width * height));
    RenderText(out.data(), blinkOn);
  }
}


}  // namespace render

namespace render {

// Works on bit sets of four 64-bit words: colour 200 is bit 8 of word 3, and rows are kept the
// same way. The loops take the lowest set bit with ctz and clear it with x &= x - 1; their
// conditions stop at zero, for which ctz is undefined. The cache is right only if every row whose
// pixels changed arrives with a dirty span.
void ChangedSpans(const uint8_t* vram, const int16_t* dirtyFrom, const int16_t* dirtyTo,
                  const bool* palettePending, bool all, SpanCache& cache, int16_t* from, int16_t* to) {
  uint64_t pending[4] = {0, 0, 0, 0};
  bool anyColour = false;
  for (int i = 0; i < 256; i++)
    if (palettePending[i]) {
      pending[i >> 6] |= uint64_t(1) << (i & 63);
      anyColour = true;
    }
  // A row drawn into is forgotten: its colours are found anew when a
  // colour changes.
  for (int y = 0; y < 200; y++) {
    from[y] = all ? 0 : dirtyFrom[y];
    to[y] = all ? 319 : dirtyTo[y];
    // The row is taken out of the row set of each colour it held, or a later change of that colour
    // would use columns that are no longer true.
    if ((all || from[y] <= to[y]) && cache.rowKnown[y]) {
      uint64_t* m = cache.rowColours[y];
      for (int k = 0; k < 4; k++)
        for (uint64_t had = m[k]; had; had &= had - 1)
          cache.colourRows[64 * k + __builtin_ctzll(had)][y >> 6] &= ~(uint64_t(1) << (y & 63));
      cache.rowKnown[y] = false;
    }
  }
  // Without a colour change nobody needs the row contents, so drawn rows stay unknown and are
  // scanned only when a colour next changes. With all set the spans are already whole.
  if (!anyColour || all) return;
  for (int y = 0; y < 200; y++) {
    if (cache.rowKnown[y]) continue;
    const uint8_t* row = vram + y * 320;
    uint64_t* m = cache.rowColours[y];
    m[0] = m[1] = m[2] = m[3] = 0;
    for (int x = 0; x < 320; x++) {
      uint8_t c = row[x];
      uint64_t bit = uint64_t(1) << (c & 63);
      // The first sight of a colour in the row fixes its left end; its right end below moves with
      // each further pixel of it.
      if (!(m[c >> 6] & bit)) {
        m[c >> 6] |= bit;
        cache.colourFrom[c][y] = int16_t(x);
        cache.colourRows[c][y >> 6] |= uint64_t(1) << (y & 63);
      }
      cache.colourTo[c][y] = int16_t(x);
    }
    cache.rowKnown[y] = true;
  }
  // Each changed colour, in the rows that hold it.
  for (int k = 0; k < 4; k++)
    for (uint64_t changed = pending[k]; changed; changed &= changed - 1) {
      int c = 64 * k + __builtin_ctzll(changed);
      for (int w = 0; w < 4; w++)
        for (uint64_t rows = cache.colourRows[c][w]; rows; rows &= rows - 1) {
          int y = 64 * w + __builtin_ctzll(rows);
          // Spans only widen here, so a row with nothing drawn must come in with its from at or
          // beyond the right edge and its to below 0. The result is one span per row: colours at
          // columns 10 and 300 make it 10..300, unchanged pixels included.
          if (cache.colourFrom[c][y] < from[y]) from[y] = cache.colourFrom[c][y];
          if (cache.colourTo[c][y] > to[y]) to[y] = cache.colourTo[c][y];
        }
    }
}

}  // namespace render

namespace render {

// Positions are counted in units of 1/out of a source pixel, which keeps them exact integers. For
// 200 rows onto 720, output 3 covers 600..800 and source row 0 ends at 720, so its share is 120 *
// 256 / 200 = 153 and row 1 gets the other 103. Pixels inside one source pixel keep the share 256.
void BuildSharpAxis(int in, int out, SharpAxis& a) {
  a.in = in;
  a.out = out;
  a.first.assign(size_t(out), 0);
  a.share.assign(size_t(out), 256);
  for (int i = 0; i < out; i++) {
    // Output pixel i covers source [i * in / out, (i + 1) * in / out).
    int64_t start = int64_t(i) * in, end = int64_t(i + 1) * in;  // in units of 1/out
    int f = int(start / out);
    a.first[size_t(i)] = f;
    int64_t boundary = int64_t(f + 1) * out;
    if (end > boundary && f + 1 < in) a.share[size_t(i)] = uint16_t((boundary - start) * 256 / (end - start));
  }
}

void OutputRange(const SharpAxis& a, int s0, int s1, int& o0, int& o1) {
  // The first output pixel that reaches s0, and the last that reaches s1.
  o0 = int(int64_t(s0) * a.out / a.in);
  // Rounded up, so an output pixel touched only in part is included. With 200 rows onto 720,
  // source row 1 gives 3 to 8, the end excluded; outputs 3 and 7 are shared with its neighbours.
  o1 = int((int64_t(s1 + 1) * a.out + a.in - 1) / a.in);
  if (o0 < 0) o0 = 0;
  if (o1 > a.out) o1 = a.out;
}

// Red and blue are blended in one multiplication: the weights add up to 256, so blue reaches at
// most 255 * 256 and cannot spill into red. The result is always opaque.
static inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) {
  if (w >= 256) return p;
  uint32_t v = 256 - w;
  uint32_t rb = ((p & 0xFF00FF) * w + (q & 0xFF00FF) * v) >> 8 & 0xFF00FF;
  uint32_t g = ((p & 0x00FF00) * w + (q & 0x00FF00) * v) >> 8 & 0x00FF00;
  return 0xFF000000u | rb | g;
}

void ScaleSharp(const uint32_t* source, int sw, const SharpAxis& ax, const SharpAxis& ay, int x0, int x1, int y0,
                int y1, uint8_t* out, int pitch) {
  // An output row wholly inside one source row is the same as the one
  // above it when that one lies wholly in the same source row: copied.
  const uint32_t* pure = nullptr;
  int pureRow = -1;
  for (int y = y0; y < y1; y++) {
    int a = ay.first[size_t(y)];
    uint32_t wy = ay.share[size_t(y)];
    auto* o = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(pitch));
    // Only columns x0 to x1 of the row above were written by this call, and only they are copied.
    if (wy >= 256 && a == pureRow) {
      std::memcpy(o + x0, pure + x0, size_t(x1 - x0) * 4);
      continue;
    }
    pure = wy >= 256 ? o : nullptr;
    pureRow = wy >= 256 ? a : -1;
    const uint32_t* ra = source + size_t(a) * size_t(sw);
    // The next source row is used only when the output row straddles two. BuildSharpAxis gives a
    // share below 256 only where a next pixel exists, so neither ra[b + 1] nor this row runs past
    // the picture.
    const uint32_t* rb = wy < 256 ? ra + sw : ra;
    for (int x = x0; x < x1; x++) {
      int b = ax.first[size_t(x)];
      uint32_t wx = ax.share[size_t(x)];
      uint32_t top = wx < 256 ? Mix(ra[b], ra[b + 1], wx) : ra[b];
      if (wy < 256) {
        uint32_t bottom = wx < 256 ? Mix(rb[b], rb[b + 1], wx) : rb[b];
        o[x] = Mix(top, bottom, wy);
      } else {
        o[x] = top;
      }
    }
  }
}

// Takes the same scaling path as the window, then drops the alpha byte. It touches none of the
// statics of ComposeChanges, so taking a picture does not disturb the next frame's changes.
std::vector<uint8_t> PictureRgb(int width, int height, bool blinkOn) {
  std::vector<uint32_t> native;
  int w, h;
  RenderNative(native, w, h, blinkOn);
  SharpAxis ax, ay;
  BuildSharpAxis(w, width, ax);
  BuildSharpAxis(h, height, ay);
  std::vector<uint32_t> scaled(size_t(width) * size_t(height));
  ScaleSharp(native.data(), w, ax, ay, 0, width, 0, height, reinterpret_cast<uint8_t*>(scaled.data()), width * 4);
  std::vector<uint8_t> rgb;
  rgb.reserve(scaled.size() * 3);
  for (uint32_t p : scaled) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return rgb;
}

}  // namespace render

namespace render {

// 0xFF112233 becomes 0xFF332211; alpha and green stay. Mix treats red and blue alike, so pixels
// can be swapped before they are scaled.
static uint32_t SwapRedBlue(uint32_t p) { return (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16; }

void ChangedCells(bool all, bool blinkOn, TextCache& cache, int16_t* from, int16_t* to) {
  const bool cursorShown = !(core::TextCursorShape & 0x2000) && blinkOn;
  const bool cursorMoved = core::TextCursorX != cache.cursorX || core::TextCursorY != cache.cursorY ||
                           core::TextCursorShape != cache.cursorShape;
  // A move or a new shape counts only while the cursor is visible; a hidden one changes no pixel.
  const bool cursorChanged = cursorShown != cache.cursorShown || (cursorShown && cursorMoved);
  const bool blinkChanged = blinkOn != cache.blinkOn;
  for (int r = 0; r < 25; r++) {
    from[r] = 80;
    to[r] = -1;
    auto cell = [&](int c) {
      if (c < from[r]) from[r] = int16_t(c);
      if (c > to[r]) to[r] = int16_t(c);
    };
    // The old and the new place are handled before the test for marked rows, because a cursor can
    // move without any cell of its row changing. A cursor that vanishes marks only its old cell,
    // one that appears only its new one.
    if (cursorChanged && cache.cursorShown && r == cache.cursorY) cell(cache.cursorX);
    if (cursorChanged && cursorShown && r == core::TextCursorY) cell(core::TextCursorX);
    if (!all && !core::TextRowDirty[r]) continue;
    uint8_t* was = cache.cells + r * 160;
    const uint8_t* now = core::TextCells + r * 160;
    for (int c = 0; c < 80; c++) {
      bool differs = now[2 * c] != was[2 * c] || now[2 * c + 1] != was[2 * c + 1];
      if (all || differs || (blinkChanged && (now[2 * c + 1] & 0x80))) cell(c);
    }
    // Rows skipped above keep their old copy, so a change in them is still found once they are
    // marked.
    std::memcpy(was, now, 160);
  }
  cache.cursorX = core::TextCursorX;
  cache.cursorY = core::TextCursorY;
  cache.cursorShape = core::TextCursorShape;
  cache.cursorShown = cursorShown;
  cache.blinkOn = blinkOn;
}

// Whether the pixels f..t of row sy and the rows beside it, with one more
// on either side (what the scaling blends), are all one colour.
static bool OneColour(const uint32_t* picture, int w, int h, int sy, int f, int t, uint32_t& colour) {
  // The span is widened by one pixel because ScaleSharp blends its edge pixels with neighbours
  // that did not change; a plain fill would lose that blend if they had another colour.
  f = std::max(f - 1, 0);
  t = std::min(t + 1, w - 1);
  colour = picture[size_t(sy) * size_t(w) + size_t(f)];
  for (int y = std::max(sy - 1, 0); y <= std::min(sy + 1, h - 1); y++) {
    const uint32_t* row = picture + size_t(y) * size_t(w);
    for (int x = f; x <= t; x++)
      if (row[x] != colour) return false;
  }
  return true;
}

// Scales the changed columns from..to of the rows of a native picture
// (w x h) into the area, collecting the rectangles. A span of one colour
// (the empty rows of a text screen) is filled.
static void ScaleSpans(const uint32_t* picture, int w, int h, const int16_t* from, const int16_t* to, uint8_t* frame,
                       int pitch, Rect area, std::vector<Rect>& rects) {
  // The axes depend only on the sizes, so they are kept between frames and rebuilt when the mode
  // or the area's size changes.
  static SharpAxis ax, ay;
  if (ax.in != w || ax.out != area.w) BuildSharpAxis(w, area.w, ax);
  if (ay.in != h || ay.out != area.h) BuildSharpAxis(h, area.h, ay);
  uint8_t* origin = frame + size_t(area.y) * size_t(pitch) + size_t(area.x) * 4;
  for (int sy = 0; sy < h; sy++) {
    int f = from[sy], t = to[sy];
    if (f > t) continue;
    int x0, x1, y0, y1;
    OutputRange(ax, f, t, x0, x1);
    OutputRange(ay, sy, sy, y0, y1);
    uint32_t colour;
    if (OneColour(picture, w, h, sy, f, t, colour)) {
      for (int y = y0; y < y1; y++)
        std::fill_n(reinterpret_cast<uint32_t*>(origin + size_t(y) * size_t(pitch)) + x0, x1 - x0, colour);
    } else {
      ScaleSharp(picture, w, ax, ay, x0, x1, y0, y1, origin, pitch);
    }
    Rect next = {area.x + x0, area.y + y0, x1 - x0, y1 - y0};
    // Rows come from the top down, so comparing with the last rectangle is enough. At a scale of
    // 3.6 row 0 fills outputs 0..3 and row 1 starts at 3, so neighbouring rows overlap and merge.
    // The union can take in pixels not redrawn now, so the frame must still hold the last picture
    // there.
    if (!rects.empty() && rects.back().y + rects.back().h >= next.y) {
      Rect& last = rects.back();  // touches the one above: one rectangle
      int left = std::min(last.x, next.x), right = std::max(last.x + last.w, next.x + next.w);
      int bottom = std::max(last.y + last.h, next.y + next.h);
      last = {left, last.y, right - left, bottom - last.y};
    } else {
      rects.push_back(next);
    }
  }
}

void ComposeChanges(uint8_t* frame, int pitch, Rect area, bool all, bool blinkOn, bool redFirst,
                    std::vector<Rect>& rects) {
  // Leaves before the caches are updated, so they still describe the last frame that was composed.
  if (area.w <= 0 || area.h <= 0) return;
  static std::vector<uint32_t> pixels;
  if (core::GraphicsMode) {
    static SpanCache spans;
    static int16_t from[200], to[200];
    ChangedSpans(core::Vram, core::DirtyFrom, core::DirtyTo, core::PalettePending, all, spans, from, to);
    uint32_t lut[256];
    PaletteLookup(core::Palette, lut);
    if (redFirst)
      for (uint32_t& c : lut) c = SwapRedBlue(c);
    // Only the changed spans through the palette: the picture is kept
    // between frames, and a pixel outside them has neither changed nor
    // changed its colour since it was last converted (a whole frame
    // converts them all).
    pixels.resize(64000);
    // All spans are converted before any is scaled, since blending a row also reads the one below
    // it.
    for (int y = 0; y < 200; y++) {
      const uint8_t* row = core::Vram + y * 320;
      uint32_t* o = pixels.data() + y * 320;
      for (int x = from[y]; x <= to[y]; x++) o[x] = lut[row[x]];
    }
    ScaleSpans(pixels.data(), 320, 200, from, to, frame, pitch, area, rects);
  } else {
    static TextCache cache;
    int16_t cellFrom[25], cellTo[25];
    ChangedCells(all, blinkOn, cache, cellFrom, cellTo);
    // Only the rows with cells to show: the picture is kept between
    // frames, as in graphics mode.
    pixels.resize(size_t(TextPixelWidth * TextPixelHeight));
    for (int r = 0; r < 25; r++) {
      if (cellFrom[r] > cellTo[r]) continue;
      // Redraws the whole row from its cells, which also puts it back in ARGB order, so the swap
      // below never hits a pixel twice.
      RenderTextRow(pixels.data(), r, blinkOn);
      if (redFirst)
        for (size_t i = size_t(r) * 16 * TextPixelWidth; i < size_t(r + 1) * 16 * TextPixelWidth; i++)
          pixels[i] = SwapRedBlue(pixels[i]);
    }
    static int16_t from[TextPixelHeight], to[TextPixelHeight];
    for (int y = 0; y < TextPixelHeight; y++) {
      // Cells 3..5 become pixels 24..47 on each of the row's 16 lines. An empty row's 80 and -1
      // become 640 and -1, which is still empty.
      from[y] = int16_t(cellFrom[y / 16] * 8);
      to[y] = int16_t(cellTo[y / 16] * 8 + 7);
    }
    ScaleSpans(pixels.data(), TextPixelWidth, TextPixelHeight, from, to, frame, pitch, area, rects);
  }
}

}  // namespace render

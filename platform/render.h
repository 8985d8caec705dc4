// What a person sees: the screen converted through the palette (graphics)
// or drawn with the console font (text), for the window and for pictures.
#pragma once
#include <cstdint>
#include <vector>

namespace render {

extern const uint8_t ConsoleFont[256][16];
// 6-bit DAC value to 8-bit colour, decided once.
extern const uint8_t Dac6To8[64];

constexpr int TextPixelWidth = 640, TextPixelHeight = 400;
// The 16 standard colours, 6-bit: the text colours, and the first 16
// entries of the VGA start-up palette.
extern const uint8_t StandardColours[16][3];

// Blinking text and the text cursor change phase this often (about 2 Hz
// for a whole on-off cycle, as the VGA's blink).
constexpr uint64_t BlinkPeriodMicros = 266667;
inline bool BlinkOnAt(uint64_t micros) { return (micros / BlinkPeriodMicros) % 2 == 0; }
// How long until the blink phase changes next (a wait wakes for it).
inline uint64_t MicrosToBlinkFlip(uint64_t micros) {
  return (micros / BlinkPeriodMicros + 1) * BlinkPeriodMicros - micros;
}
// Follows the blink phase at this moment: when it changed since lastOn
// (the caller's), only the text rows that blink are marked to be shown
// anew, those with a blinking cell and the cursor's while it is shown.
void FollowBlink(uint64_t micros, bool& lastOn);

// The window's first size, k times 320 x 240: the largest k whose window
// fits the desktop's usable area with room for the frame a window manager
// puts around it (a title bar of up to TitleBarRoom, borders of up to
// SideRoom in all); at least 1.
constexpr int TitleBarRoom = 40, SideRoom = 8;
int WindowScale(int usableWidth, int usableHeight);

// One colour of 6-bit components as opaque ARGB.
uint32_t Argb(const uint8_t* rgb6);
// The 256 palette entries as ARGB.
void PaletteLookup(const uint8_t* palette768, uint32_t lut[256]);

// 320 x 200 ARGB of the graphics screen.
void RenderGraphics(uint32_t* out);
// 640 x 400 ARGB of the text screen; blinkOn is the visible blink phase.
void RenderText(uint32_t* out, bool blinkOn);
// The current mode at its native size.
void RenderNative(std::vector<uint32_t>& out, int& width, int& height, bool blinkOn);

// Sharp scaling: every source pixel covers exactly its share of the output
// (a scale of 3.6 gives each row 3.6 output rows, not 3 or 4), and only an
// output pixel that straddles two source pixels blends them by coverage,
// as a nearest-neighbour scale to the next integer multiple followed by an
// area-weighted reduction would. At an integer multiple the colours are
// exact. An axis maps each output pixel to its first source pixel and the
// share (0..256) that pixel has of it; the rest belongs to the next one.
struct SharpAxis {
  int in = 0, out = 0;
  std::vector<int> first;
  std::vector<uint16_t> share;
};
void BuildSharpAxis(int in, int out, SharpAxis& axis);
// The output pixels [o0, o1) that source pixels s0..s1 contribute to.
void OutputRange(const SharpAxis& axis, int s0, int s1, int& o0, int& o1);
// Output pixels [x0, x1) x [y0, y1) of a scaled ARGB source (rows of
// sourceWidth) into rows of pitch bytes starting at out.
void ScaleSharp(const uint32_t* source, int sourceWidth, const SharpAxis& ax, const SharpAxis& ay, int x0,
                int x1, int y0, int y1, uint8_t* out, int pitch);
// The current screen as a window of width x height shows it (sharply
// scaled), as RGB rows: the pictures a player keeps or a test looks at.
std::vector<uint8_t> PictureRgb(int width, int height, bool blinkOn);

// Which columns of each graphics row a frame must show anew: the pixels
// drawn into since the last frame, and the pixels holding a palette entry
// that changed. The colours each row holds, and the rows each colour is
// in, are kept between frames and found anew only for rows drawn into, so
// a colour cycle (the hourglass stream) looks only at the rows holding the
// cycled colours.
struct SpanCache {
  uint64_t rowColours[200][4] = {};
  uint64_t colourRows[256][4] = {};  // bits of the rows 0..199 (of the rows known)
  int16_t colourFrom[256][200] = {}, colourTo[256][200] = {};  // where the colour lies in a row
  bool rowKnown[200] = {};
};
// from/to receive the columns of each row (from > to: nothing to show).
// With all set every row is shown whole.
void ChangedSpans(const uint8_t* vram, const int16_t* dirtyFrom, const int16_t* dirtyTo,
                  const bool* palettePending, bool all, SpanCache& cache, int16_t* from, int16_t* to);

// Which cells of each text row a frame must show anew: of the rows marked
// and the cursor's, the cells that differ from the last frame's, those
// that blink when the phase changed, and the cursor's old and new place
// when it moved, changed its shape or blinked. The last frame's cells are
// kept in the cache. from/to receive columns 0..79 (from > to: nothing).
struct TextCache {
  uint8_t cells[4000] = {};
  int cursorX = 0, cursorY = 0;
  uint16_t cursorShape = 0;
  bool cursorShown = false, blinkOn = true;
};
void ChangedCells(bool all, bool blinkOn, TextCache& cache, int16_t* from, int16_t* to);

// A rectangle of a frame, in its pixels.
struct Rect {
  int x, y, w, h;
};
// Draws what changed on the screen since the last frame (both modes) into
// the area of a frame of 32-bit pixels, rows of pitch bytes, sharply
// scaled, and appends the rectangles to send, rows that touch merged into
// one. all: everything anew (a new or resized frame). redFirst: pixels as
// the bytes R, G, B, A (a canvas) instead of a little-endian ARGB word.
void ComposeChanges(uint8_t* frame, int pitch, Rect area, bool all, bool blinkOn, bool redFirst,
                    std::vector<Rect>& rects);

}  // namespace render

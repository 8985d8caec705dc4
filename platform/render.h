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
// Nearest-neighbour scaling, the same mapping the window uses.
void ScaleNearest(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh);

// Which columns of each graphics row a frame must show anew: the pixels
// drawn into since the last frame, and the pixels holding a palette entry
// that changed. The colours each row holds are kept between frames and
// found anew only for rows drawn into, so a colour cycle (the hourglass
// stream) looks only at the rows holding the cycled colours.
struct SpanCache {
  uint64_t rowColours[200][4];
  int16_t colourFrom[200][256], colourTo[200][256];  // where a colour of the row lies
  bool rowKnown[200] = {};
};
// from/to receive the columns of each row (from > to: nothing to show).
// With all set every row is shown whole.
void ChangedSpans(const uint8_t* vram, const int16_t* dirtyFrom, const int16_t* dirtyTo,
                  const bool* palettePending, bool all, SpanCache& cache, int16_t* from, int16_t* to);

}  // namespace render

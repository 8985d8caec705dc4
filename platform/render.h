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
// The 16 text colours, 6-bit.
extern const uint8_t TextColours[16][3];

// 320 x 200 ARGB of the graphics screen.
void RenderGraphics(uint32_t* out);
// 640 x 400 ARGB of the text screen; blinkOn is the visible blink phase.
void RenderText(uint32_t* out, bool blinkOn);
// The current mode at its native size.
void RenderNative(std::vector<uint32_t>& out, int& width, int& height, bool blinkOn);
// Nearest-neighbour scaling, the same mapping the window uses.
void ScaleNearest(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh);

}  // namespace render

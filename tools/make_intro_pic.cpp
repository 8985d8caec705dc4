// Build-time tool: draws the intro picture KWB.PIC with the game's own
// graphics layer, for the palette the intro reveals (ramps 1..40 and
// 42..81, the light entries 41 and 82, greys 83..92) inside the raised
// frame of entries 96..98.
//   make_intro_pic OUT [ICON_FOLDER]   (the icons: the picture's cube at the
//   usual sizes, ICON_FOLDER/tiefgrab-N.png for N = 16 ... 256, and 192 and
//   512 for the web page)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "platform/cp437.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/render.h"

using namespace graph;

// A covered stone of the cube picture: face, light and dark edge.
static void Stone(int x, int y, int w, int h, int face, int light, int dark) {
  SetFillStyle(SolidFill, face);
  Bar(x + 1, y + 1, x + w - 1, y + h - 1);
  SetColor(light);
  Line(x, y, x + w, y);
  Line(x, y, x, y + h);
  SetColor(dark);
  Line(x + 1, y + h, x + w, y + h);
  Line(x + w, y + 1, x + w, y + h);
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_intro_pic OUT [ICON.png]\n");
    return 2;
  }
  int driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  // Night sky: the violet ramp from the top down.
  for (int y = 7; y <= 192; y++) {
    SetColor(1 + (y - 7) * 39 / 185);
    Line(7, y, 312, y);
  }
  // A few stars in the light colour.
  for (int i = 0; i < 60; i++) {
    int x = 10 + (i * 97) % 296, y = 10 + (i * 53) % 70;
    PutPixel(x, y, 41);
  }
  // Green hills along the bottom, the green ramp rising towards the crest.
  for (int x = 7; x <= 312; x++) {
    int crest = 150 + int(10 * std::sin(x / 23.0) + 6 * std::sin(x / 9.0));
    for (int y = crest; y <= 192; y++) PutPixel(x, y, 42 + std::min(39, (y - crest) * 39 / 40));
  }
  // The cube: front face of 5 x 5 stones with its top and side in greys.
  const int cx = 214, cy = 66, s = 14;
  for (int j = 0; j < 5; j++)
    for (int i = 0; i < 5; i++) Stone(cx + i * s, cy + j * s, s - 2, s - 3, 88, 84, 91);
  for (int k = 0; k < 5; k++)
    for (int i = 0; i < 5; i++) {
      PointType top[] = {{int16_t(cx + i * s + 5 * k + 5), int16_t(cy - 4 * k - 4)},
                         {int16_t(cx + i * s + 5 * k + s + 3), int16_t(cy - 4 * k - 4)},
                         {int16_t(cx + i * s + 5 * k + s - 1), int16_t(cy - 4 * k - 1)},
                         {int16_t(cx + i * s + 5 * k + 1), int16_t(cy - 4 * k - 1)},
                         {int16_t(cx + i * s + 5 * k + 5), int16_t(cy - 4 * k - 4)}};
      SetFillStyle(SolidFill, 85);
      SetColor(83);
      FillPoly(5, top);
    }
  for (int k = 0; k < 5; k++)
    for (int j = 0; j < 5; j++) {
      int x0 = cx + 5 * s + 5 * k, y0 = cy + j * s - 4 * k;
      PointType side[] = {{int16_t(x0 - 1), int16_t(y0 + 1)},   {int16_t(x0 + 3), int16_t(y0 - 2)},
                          {int16_t(x0 + 3), int16_t(y0 + s - 5)}, {int16_t(x0 - 1), int16_t(y0 + s - 2)},
                          {int16_t(x0 - 1), int16_t(y0 + 1)}};
      SetFillStyle(SolidFill, 90);
      SetColor(92);
      FillPoly(5, side);
    }
  // One stone of the front opened, showing a mine count.
  SetFillStyle(SolidFill, 82);
  Bar(cx + 2 * s, cy + 2 * s, cx + 3 * s - 2, cy + 3 * s - 3);
  SetColor(20);
  SetTextStyle(SmallFont, HorizDir, 0);
  SetUserCharSize(100, 90, 100, 90);
  OutTextXY(cx + 2 * s + 4, cy + 2 * s - 3, "3");
  // The title, large, with a shadow.
  SetTextStyle(TriplexFont, HorizDir, 0);
  SetUserCharSize(5, 4, 5, 4);
  SetColor(10);
  for (int d = 0; d < 2; d++) OutTextXY(22 + d, 42 + d, "Tiefgrab");
  SetColor(41);
  OutTextXY(20, 40, "Tiefgrab");
  OutTextXY(21, 40, "Tiefgrab");
  SetTextStyle(SmallFont, HorizDir, 0);
  SetUserCharSize(100, 90, 100, 90);
  SetColor(82);
  OutTextXY(24, 82, cp437::FromUtf8("Minensuche in drei Dimensionen"));
  SetColor(41);
  OutTextXY(24, 178, cp437::FromUtf8("Ein Spiel f\xc3\xbcr Maus und Verstand  -  1994"));
  DrawIntroFrame();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  bool ok = std::fwrite(ScreenMemory(), 1, ScreenBytes, f) == size_t(ScreenBytes);
  if (std::fclose(f) != 0 || !ok) return 1;
  if (argc == 3) {
    // The icon: the cube of the picture in the colours the intro reveals.
    RevealPalette();
    std::vector<uint32_t> argb(64000);
    render::RenderGraphics(argb.data());
    // The cube of the picture, 96 x 96: whole boxes of pixels averaged for
    // the small sizes (crisp, no pixel split), the sharp scale for the others.
    const int x0 = 210, y0 = 38, size = 96;
    std::vector<uint32_t> cube(size_t(size * size));
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) cube[size_t(y * size + x)] = argb[size_t((y0 + y) * 320 + x0 + x)];
    for (int n : {16, 32, 48, 64, 128, 192, 256, 512}) {
      std::vector<uint32_t> icon(size_t(n * n));
      if (size % n == 0) {
        int k = size / n;
        for (int y = 0; y < n; y++)
          for (int x = 0; x < n; x++) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < k; dy++)
              for (int dx = 0; dx < k; dx++) {
                uint32_t p = cube[size_t((y * k + dy) * size + x * k + dx)];
                sum[0] += p >> 16 & 255, sum[1] += p >> 8 & 255, sum[2] += p & 255;
              }
            unsigned c = unsigned(k * k);
            icon[size_t(y * n + x)] = 0xFF000000u | (sum[0] + c / 2) / c << 16 | (sum[1] + c / 2) / c << 8 | (sum[2] + c / 2) / c;
          }
      } else {
        render::SharpAxis ax;
        render::BuildSharpAxis(size, n, ax);
        render::ScaleSharp(cube.data(), size, ax, ax, 0, n, 0, n, reinterpret_cast<uint8_t*>(icon.data()), n * 4);
      }
      std::vector<uint8_t> rgb;
      for (uint32_t p : icon) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
      std::string file = std::string(argv[2]) + "/tiefgrab-" + std::to_string(n) + ".png";
      if (!headless::WritePng(file, rgb, n, n)) return 1;
    }
  }
  return 0;
}

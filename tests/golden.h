// Golden pictures: rectangles of the graphics screen, the text screen (or
// another text picture) compared with a committed expected file (tests/golden/NAME.txt,
// for the screen a line per row of "colour*count" runs, so a diff shows
// where a picture changed). On a mismatch the actual picture is written
// beside the test's folder, as text and for the screen as a PNG to look
// at; TIEFGRAB_UPDATE_GOLDEN=1 writes the expected file anew instead.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display/layout.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "platform/render.h"
#include "tests/support.h"

namespace golden {

inline std::string Runs(const std::vector<uint8_t>& vram, const ScreenRect& r) {
  std::ostringstream out;
  out << "# rows " << r.y1 << ".." << r.y2 << ", columns " << r.x1 << ".." << r.x2 << "\n";
  for (int y = r.y1; y <= r.y2; y++) {
    int x = r.x1;
    bool first = true;
    while (x <= r.x2) {
      int c = vram[size_t(y * 320 + x)], n = 0;
      while (x <= r.x2 && vram[size_t(y * 320 + x)] == c) x++, n++;
      out << (first ? "" : " ") << c << "*" << n;
      first = false;
    }
    out << "\n";
  }
  return out.str();
}

// Compares a text picture with tests/golden/NAME.txt. On a mismatch it
// fails, writes the actual one beside the test's folder and returns its
// path without the extension (empty when the picture matches).
inline std::filesystem::path ExpectText(const std::string& name, const std::string& actual) {
  auto file = std::filesystem::path(TIEFGRAB_SOURCE_DIR) / "tests/golden" / (name + ".txt");
  if (const char* u = std::getenv("TIEFGRAB_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    support::WriteBytes(file, actual);
    return {};
  }
  if (actual == support::Slurp(file)) return {};
  auto out = std::filesystem::path(TIEFGRAB_TEST_TMP) / ("golden-" + name);
  support::WriteBytes(out.string() + ".txt", actual);
  ADD_FAILURE() << "the picture differs from " << file << "; the actual one is " << out << ".txt";
  return out;
}

// Rectangles of a 64,000-byte screen dump, one after another in the file
// (with its 768-byte palette for the picture written on a mismatch: the
// rectangles' bounds, as a PNG beside the text).
inline void Expect(const std::string& name, const std::vector<uint8_t>& vram, const std::vector<uint8_t>& palette,
                   const std::vector<ScreenRect>& rects) {
  ASSERT_EQ(vram.size(), 64000u);
  std::string text;
  ScreenRect all = rects.front();
  for (const auto& r : rects) {
    text += Runs(vram, r);
    all = {std::min(all.x1, r.x1), std::min(all.y1, r.y1), std::max(all.x2, r.x2), std::max(all.y2, r.y2)};
  }
  auto out = ExpectText(name, text);
  if (out.empty() || palette.size() != 768) return;
  uint32_t lut[256];
  render::PaletteLookup(palette.data(), lut);
  std::vector<uint8_t> rgb;
  for (int y = all.y1; y <= all.y2; y++)
    for (int x = all.x1; x <= all.x2; x++) {
      uint32_t p = lut[vram[size_t(y * 320 + x)]];
      rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  headless::WritePng(out.string() + ".png", rgb, all.x2 - all.x1 + 1, all.y2 - all.y1 + 1);
}
inline void Expect(const std::string& name, const std::vector<uint8_t>& vram, const std::vector<uint8_t>& palette,
                   const ScreenRect& r) {
  Expect(name, vram, palette, std::vector<ScreenRect>{r});
}

// The game screen as a player sees it, all but the hourglass, whose sand
// shades are drawn at random: everything left of it, above, below and
// right of it.
inline void ExpectGameScreen(const std::string& name, const std::vector<uint8_t>& vram,
                             const std::vector<uint8_t>& palette) {
  Expect(name, vram, palette, {{0, 0, 251, 199}, {252, 0, 319, 49}, {252, 146, 319, 199}, {307, 50, 319, 145}});
}

// The 80 x 25 text screen of a 4,000-byte text dump: each row's
// characters (CP437 shown as UTF-8, code 0 as U+2400), then its
// attributes as "attribute*count" runs in hex.
inline void ExpectTextScreen(const std::string& name, const std::vector<uint8_t>& cells) {
  ASSERT_EQ(cells.size(), 4000u);
  std::ostringstream out;
  out << "# the text screen: a row of characters between bars, then its attributes\n";
  for (int row = 0; row < 25; row++) {
    out << "|";
    for (int col = 0; col < 80; col++) {
      uint8_t c = cells[size_t(2 * (row * 80 + col))];
      out << (c == 0 ? std::string("\u2400") : cp437::ToUtf8(std::string(1, char(c))));
    }
    out << "|\n";
    for (int col = 0; col < 80;) {
      uint8_t a = cells[size_t(2 * (row * 80 + col) + 1)];
      int n = 0;
      while (col < 80 && cells[size_t(2 * (row * 80 + col) + 1)] == a) col++, n++;
      char run[16];
      std::snprintf(run, sizeof run, " %02x*%d", a, n);
      out << run;
    }
    out << "\n";
  }
  ExpectText(name, out.str());
}

}  // namespace golden

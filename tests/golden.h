// Golden pictures: a rectangle of the graphics screen (or another text
// picture) compared with a committed expected file (tests/golden/NAME.txt,
// for the screen a line per row of "colour*count" runs, so a diff shows
// where a picture changed). On a mismatch the actual picture is written
// beside the test's folder, as text and for the screen as a PNG to look
// at; TIEFGRAB_UPDATE_GOLDEN=1 writes the expected file anew instead.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display/layout.h"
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

// The rectangle of a 64,000-byte screen dump (with its 768-byte palette
// for the picture written on a mismatch, as a PNG beside the text).
inline void Expect(const std::string& name, const std::vector<uint8_t>& vram, const std::vector<uint8_t>& palette,
                   const ScreenRect& r) {
  ASSERT_EQ(vram.size(), 64000u);
  auto out = ExpectText(name, Runs(vram, r));
  if (out.empty() || palette.size() != 768) return;
  uint32_t lut[256];
  render::PaletteLookup(palette.data(), lut);
  std::vector<uint8_t> rgb;
  for (int y = r.y1; y <= r.y2; y++)
    for (int x = r.x1; x <= r.x2; x++) {
      uint32_t p = lut[vram[size_t(y * 320 + x)]];
      rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  headless::WritePng(out.string() + ".png", rgb, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
}

}  // namespace golden

// Build-time generator: the 8 x 16 text-mode glyphs for the 256 CP437
// codes, taken through Unicode from Debian's VGA console fonts (PSF).
//   gen_consolefont OUT.cpp FONT.psf.gz [MORE.psf.gz ...]
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "platform/cp437.h"

struct PsfFont {
  unsigned width = 8, height = 16, count = 0, bytesPerGlyph = 16;
  std::vector<uint8_t> glyphs;
  std::map<uint32_t, unsigned> unicode;
};

static std::vector<uint8_t> ReadGz(const char* path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path, "rb");
  if (!f) return out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

static bool Parse(const std::vector<uint8_t>& d, PsfFont& font) {
  auto u32 = [&](size_t o) { return uint32_t(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24); };
  size_t tableStart;
  bool psf2;
  if (d.size() > 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86) {
    psf2 = true;
    uint32_t header = u32(8), flags = u32(12);
    font.count = u32(16);
    font.bytesPerGlyph = u32(20);
    font.height = u32(24);
    font.width = u32(28);
    font.glyphs.assign(d.begin() + header, d.begin() + header + font.count * font.bytesPerGlyph);
    if (!(flags & 1)) return false;
    tableStart = header + font.count * font.bytesPerGlyph;
  } else if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    psf2 = false;
    font.count = (d[2] & 1) ? 512 : 256;
    font.height = d[3];
    font.bytesPerGlyph = d[3];
    font.glyphs.assign(d.begin() + 4, d.begin() + 4 + font.count * font.bytesPerGlyph);
    if (!(d[2] & 2)) return false;
    tableStart = 4 + font.count * font.bytesPerGlyph;
  } else {
    return false;
  }
  size_t i = tableStart;
  for (unsigned g = 0; g < font.count && i < d.size(); g++) {
    if (psf2) {
      bool inSeq = false;
      while (i < d.size() && d[i] != 0xFF) {
        if (d[i] == 0xFE) {
          inSeq = true;
          i++;
          continue;
        }
        uint32_t cp;
        int extra = d[i] < 0x80 ? 0 : d[i] < 0xE0 ? 1 : d[i] < 0xF0 ? 2 : 3;
        cp = extra == 0 ? d[i] : extra == 1 ? d[i] & 0x1F : extra == 2 ? d[i] & 0x0F : d[i] & 0x07;
        i++;
        for (int k = 0; k < extra && i < d.size(); k++, i++) cp = (cp << 6) | (d[i] & 0x3F);
        if (!inSeq && !font.unicode.count(cp)) font.unicode[cp] = g;
      }
      i++;
    } else {
      bool inSeq = false;
      while (i + 1 < d.size()) {
        uint32_t v = d[i] | d[i + 1] << 8;
        i += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) {
          inSeq = true;
          continue;
        }
        if (!inSeq && !font.unicode.count(v)) font.unicode[v] = g;
      }
    }
  }
  return font.width == 8 && font.height == 16;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: gen_consolefont OUT.cpp FONT.psf.gz...\n";
    return 2;
  }
  std::vector<PsfFont> fonts;
  for (int a = 2; a < argc; a++) {
    PsfFont f;
    if (Parse(ReadGz(argv[a]), f)) fonts.push_back(f);
  }
  if (fonts.empty()) {
    std::cerr << "gen_consolefont: no usable 8x16 font\n";
    return 1;
  }
  std::ofstream out(argv[1]);
  out << "// Generated at build time from Debian's console fonts; do not edit.\n";
  out << "#include <cstdint>\nnamespace render {\nextern const uint8_t ConsoleFont[256][16];\n";
  out << "const uint8_t ConsoleFont[256][16] = {\n";
  int missing = 0;
  for (int c = 0; c < 256; c++) {
    uint32_t cp = c == 0 ? 0x20 : cp437::ToUnicode(uint8_t(c));
    if (c == 255) cp = 0x20;  // non-breaking blank
    const uint8_t* g = nullptr;
    for (auto& f : fonts) {
      auto it = f.unicode.find(cp);
      if (it != f.unicode.end()) {
        g = &f.glyphs[it->second * f.bytesPerGlyph];
        break;
      }
    }
    static const uint8_t Blank[16] = {};
    static uint8_t made[16];
    if (!g && ((c >= 176 && c <= 178) || (c >= 219 && c <= 223))) {
      // Shades and half blocks are drawn here when the fonts lack them.
      for (int r = 0; r < 16; r++) {
        switch (c) {
          case 176: made[r] = r % 2 ? 0x22 : 0x88; break;
          case 177: made[r] = r % 2 ? 0x55 : 0xAA; break;
          case 178: made[r] = r % 2 ? 0x77 : 0xDD; break;
          case 219: made[r] = 0xFF; break;
          case 220: made[r] = r >= 8 ? 0xFF : 0; break;
          case 221: made[r] = 0xF0; break;
          case 222: made[r] = 0x0F; break;
          default: made[r] = r < 8 ? 0xFF : 0; break;
        }
      }
      g = made;
    }
    if (!g) {
      g = Blank;
      missing++;
    }
    out << "  {";
    for (int r = 0; r < 16; r++) out << int(g[r]) << (r < 15 ? "," : "");
    out << "},\n";
  }
  out << "};\n}  // namespace render\n";
  if (missing) std::cerr << "gen_consolefont: " << missing << " codes without a glyph\n";
  return out ? 0 : 1;
}

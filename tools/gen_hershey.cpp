// Build-time generator: turns Hershey font files (.jhf) into the stroke
// tables of our Triplex and Sans Serif fonts, with the German letters
// composed from their base letters.
//   gen_hershey OUT.cpp TRIPLEX.jhf TRIPLEX_GREEK.jhf SANS.jhf SANS_GREEK.jhf
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

struct Glyph {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> points;  // (-128, 0) = pen up
};

static std::vector<Glyph> ReadJhf(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "gen_hershey: cannot read " << path << "\n";
    std::exit(1);
  }
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Glyph> glyphs;
  size_t i = 0;
  while (i < all.size()) {
    while (i < all.size() && (all[i] == '\n' || all[i] == '\r')) i++;
    if (i + 8 > all.size()) break;
    int count = std::atoi(all.substr(i + 5, 3).c_str());
    i += 8;
    std::string pairs;
    while (int(pairs.size()) < 2 * count && i < all.size()) {
      if (all[i] != '\n' && all[i] != '\r') pairs += all[i];
      i++;
    }
    if (count < 1 || int(pairs.size()) < 2 * count) break;
    Glyph g;
    g.left = pairs[0] - 'R';
    g.right = pairs[1] - 'R';
    for (int k = 1; k < count; k++) {
      char a = pairs[2 * k], b = pairs[2 * k + 1];
      if (a == ' ' && b == 'R')
        g.points.push_back({-128, 0});
      else
        g.points.push_back({a - 'R', b - 'R'});
    }
    glyphs.push_back(g);
    while (i < all.size() && all[i] != '\n') i++;
  }
  return glyphs;
}

static const int Top = -14;  // our top line: two units above the cap line

static void AddDot(Glyph& g, int x, int y) {
  if (!g.points.empty()) g.points.push_back({-128, 0});
  g.points.push_back({x - 1, y - 1});
  g.points.push_back({x + 1, y - 1});
  g.points.push_back({x + 1, y + 1});
  g.points.push_back({x - 1, y + 1});
  g.points.push_back({x - 1, y - 1});
}

static Glyph WithDots(Glyph g, int y) {
  int mid = (g.left + g.right) / 2;
  AddDot(g, mid - 4, y);
  AddDot(g, mid + 4, y);
  return g;
}

static void Emit(std::ostream& out, const char* fn, const char* name, const std::vector<Glyph>& latin,
                 const std::vector<Glyph>& greek) {
  std::vector<std::pair<int, Glyph>> all;
  for (size_t i = 0; i < latin.size() && i < 95; i++) all.push_back({32 + int(i), latin[i]});
  auto letter = [&](char c) { return latin[size_t(c - 32)]; };
  all.push_back({132, WithDots(letter('a'), -9)});
  all.push_back({148, WithDots(letter('o'), -9)});
  all.push_back({129, WithDots(letter('u'), -9)});
  all.push_back({142, WithDots(letter('A'), -15)});
  all.push_back({153, WithDots(letter('O'), -15)});
  all.push_back({154, WithDots(letter('U'), -15)});
  if (greek.size() > size_t('b' - 32)) all.push_back({225, greek[size_t('b' - 32)]});
  std::string table = std::string("k") + name;
  out << "static const int16_t " << table << "[] = {\n";
  for (auto& [code, g] : all) {
    out << "  " << code << ", " << (g.right - g.left) << ", " << g.points.size() << ",";
    for (auto& p : g.points) {
      if (p.first == -128)
        out << " -128, 0,";
      else
        out << " " << (p.first - g.left) << ", " << (p.second - Top) << ",";
    }
    out << "\n";
  }
  out << "};\n";
  out << "const Font& " << fn << "() {\n  static const Font font = BuildFontFromPoints(\"" << name
      << "\", " << (9 - Top) << ".0, " << table << ", int(sizeof " << table
      << " / sizeof " << table << "[0]));\n  return font;\n}\n\n";
}

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: gen_hershey OUT.cpp TRIPLEX.jhf TRIPLEX_GREEK.jhf SANS.jhf SANS_GREEK.jhf\n";
    return 2;
  }
  std::ostringstream out;
  out << "// Generated at build time from the Hershey fonts; do not edit.\n";
  out << "#include <cstdint>\n#include \"platform/strokefont.h\"\nnamespace strokefont {\n";
  Emit(out, "TriplexFontData", "TRIP", ReadJhf(argv[2]), ReadJhf(argv[3]));
  Emit(out, "SansSerifFontData", "SANS", ReadJhf(argv[4]), ReadJhf(argv[5]));
  out << "}  // namespace strokefont\n";
  std::ofstream f(argv[1]);
  f << out.str();
  return f ? 0 : 1;
}

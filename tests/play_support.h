// Scripts that play a known board: the runner is deterministic, so the
// board a script meets can be read by a first run with the same start.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/layout.h"
#include "tests/support.h"

namespace playsupport {

struct Stone {
  int x, y, z;
};

struct Board {
  int X = 0, Y = 0, Z = 0;
  std::vector<int> cube;
  int At(int x, int y, int z) const { return cube[size_t(x + 12 * y + 144 * z)]; }
  std::vector<Stone> Mines() const { return Where([](int v) { return v == 27; }); }
  std::vector<Stone> Safe() const { return Where([](int v) { return v < 27; }); }
  template <class F>
  std::vector<Stone> Where(F f) const {
    std::vector<Stone> s;
    for (int z = 1; z <= Z; z++)
      for (int y = 1; y <= Y; y++)
        for (int x = 1; x <= X; x++)
          if (f(At(x, y, z))) s.push_back({x, y, z});
    return s;
  }
};

// The small field most play tests use: 5 x 5 x 1 at 8 %, two mines.
inline const std::string SmallField = "5\r\n5\r\n1\r\n8\r\n2.\r\n1.\r\n";

inline std::filesystem::path FolderWith(const std::string& name, const std::string& settings) {
  auto dir = support::Folder(name);
  if (!settings.empty()) support::WriteBytes(dir / "KWB.DAT", settings);
  return dir;
}

// Each caller its own probe folder: tests run side by side.
inline Board BoardAtStart(const std::string& settings, const std::string& prefix = support::ToGame) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("probe-") + info->test_suite_name() + "-" + info->name();
  auto r = support::RunIn(FolderWith(name, settings), prefix + "state s.json\n");
  auto s = r.Json("s.json");
  Board b;
  b.X = s["DimX"];
  b.Y = s["DimY"];
  b.Z = s["DimZ"];
  b.cube = s["Cube"].get<std::vector<int>>();
  return b;
}

// The mouse in the middle of stone (x, y) on the screen.
inline std::string At(const Stone& s) {
  auto m = layout::StoneMiddle(s.x, s.y);
  return std::to_string(m.x) + " " + std::to_string(m.y);
}
inline std::string Click(const Stone& s) { return "click " + At(s) + "\n"; }
inline std::string Mark(const Stone& s) { return "rclick " + At(s) + "\n"; }
inline std::string ClickAll(const std::vector<Stone>& stones) {
  std::string s;
  for (const auto& st : stones) s += Click(st);
  return s;
}

}  // namespace playsupport

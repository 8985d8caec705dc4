// Helpers shared by the tests: the graphics screen in-process, and the
// whole program through the headless runner in a folder of its own.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graph.h"

namespace support {

inline void StartGraphics() {
  int d = graph::Detect, m = 0;
  graph::InitGraph(d, m, "");
}

inline int Pixel(int x, int y) { return graph::ScreenMemory()[y * 320 + x]; }

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

struct Run {
  int code = -1;
  std::string out, err;
  std::filesystem::path dir;
  std::vector<uint8_t> File(const std::string& name) const { return ReadBytes(dir / name); }
  nlohmann::json Json(const std::string& name) const {
    std::ifstream in(dir / name);
    return nlohmann::json::parse(in);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

// A fresh folder with the game's picture in it.
inline std::filesystem::path Folder(const std::string& name, bool withPicture = true) {
  auto dir = std::filesystem::path(TIEFGRAB_TEST_TMP) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (withPicture) std::filesystem::copy_file(TIEFGRAB_PICTURE, dir / "KWB.PIC");
  return dir;
}

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The runner in DIR with these arguments (as the shell takes them).
inline Run RunWith(const std::filesystem::path& dir, const std::string& args) {
  std::string cmd = "cd '" + dir.string() + "' && timeout 120 '" TIEFGRAB_HEADLESS "' " + args +
                    " >stdout.txt 2>stderr.txt";
  int status = std::system(cmd.c_str());
  Run r;
  r.dir = dir;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(dir / "stdout.txt");
  r.err = Slurp(dir / "stderr.txt");
  return r;
}

inline Run RunIn(const std::filesystem::path& dir, const std::string& script) {
  WriteBytes(dir / "script.txt", script);
  return RunWith(dir, "script.txt");
}

inline Run RunScript(const std::string& name, const std::string& script) { return RunIn(Folder(name), script); }

// From start to the play loop: past the notice, a click through the intro.
inline const std::string ToGame =
    "wait 10.5\nkey enter\nwait 2.5\nclick 160 100\nwait 2\n";

// The text screen of a text dump: character at (column, row), 1-based.
struct TextDump {
  std::vector<uint8_t> bytes;
  uint8_t Char(int col, int row) const { return bytes[size_t(2 * ((row - 1) * 80 + col - 1))]; }
  uint8_t Attr(int col, int row) const { return bytes[size_t(2 * ((row - 1) * 80 + col - 1) + 1)]; }
  std::string Text(int col, int row, int n) const {
    std::string s;
    for (int i = 0; i < n; i++) s += char(Char(col + i, row));
    return s;
  }
};

}  // namespace support

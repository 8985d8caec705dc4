// The headless runner's script: one command a line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace script {

enum class Kind { Clock, Wait, Key, Move, Press, Release, Close, Memory, Vram, Palette, Text, Png, State, Sound };

struct Command {
  Kind kind;
  int line = 0;
  uint64_t micros = 0;       // clock: time of day; wait: duration
  std::vector<uint8_t> keys; // key and type: the key bytes
  int x = 0, y = 0;
  int button = 0;            // 1 left, 2 right
  long long bytes = 0;
  std::string text;          // dump file
};

// Parses a whole script; click and rclick become their primitive steps.
bool Parse(const std::string& source, std::vector<Command>& out, std::string& error, int& errorLine);

}  // namespace script

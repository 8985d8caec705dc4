/*
 * Builds one JSON object as text from the global variables, which it reads as they stand and does
 * not change. Each entry begins with Key, which also sets the separator, and its value is appended
 * right after. TiefgrabMain registers WriteGameState with the machine layer before anything else,
 * so it can meet variables that still hold their initial values.
 */
#include "frame/state_dump.h"

#include <cstdio>

#include "display/display.h"
#include "game/cube.h"
#include "game/state.h"
#include "music/melody.h"
#include "platform/cp437.h"
#include "platform/graph.h"

// A length of 1 means that only the opening brace is there, so the first key gets no comma. The
// name is written without escaping.
static void Key(std::string& o, const char* name) {
  if (o.size() > 1) o += ",\n";
  o += "\"";
  o += name;
  o += "\": ";
}

static void Num(std::string& o, const char* name, long v) {
  Key(o, name);
  o += std::to_string(v);
}

static void Bool(std::string& o, const char* name, bool v) {
  Key(o, name);
  o += v ? "true" : "false";
}

static void Bytes(std::string& o, const char* name, const uint8_t* p, int n) {
  Key(o, name);
  o += "[";
  for (int i = 0; i < n; i++) {
    if (i) o += ",";
    o += std::to_string(p[i]);
  }
  o += "]";
}

static std::string JsonString(const std::string& cp437Text) {
  std::string s = "\"";
  for (unsigned char c : cp437::ToUtf8(cp437Text)) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += char(c);
    } else if (c < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      s += buf;
    } else {
      s += char(c);
    }
  }
  return s + "\"";
}

void WriteGameState(std::string& o) {
  o = "{";
  Num(o, "DimX", DimX);
  Num(o, "DimY", DimY);
  Num(o, "DimZ", DimZ);
  Num(o, "MinePercent", MinePercent);
  Num(o, "CurrentLayer", CurrentLayer);
  Num(o, "ViewAxis", ViewAxis);
  Num(o, "MarkCount", MarkCount);
  // The whole arrays are written, whatever the dimensions. Stone (1, 1, 1) is entry 157 of Cube (1
  // + 12 + 144) but entry 0 of Marks.
  Bytes(o, "Cube", Cube, 1728);
  Bytes(o, "Marks", Marks, 1000);
  Bool(o, "ClockRunning", ClockRunning);
  Num(o, "StartSeconds", StartSeconds);
  Num(o, "ElapsedSeconds", ElapsedSeconds);
  Bool(o, "MineHit", MineHit);
  Bool(o, "GameWon", GameWon);
  Bool(o, "AllMarked", AllMarked);
  Bool(o, "TimedOut", TimedOut);
  Bool(o, "MelodyOn", MelodyOn);
  Bool(o, "SoundOn", SoundOn);
  Key(o, "KeyDeeper");
  o += "[" + std::to_string(KeyDeeper.first) + "," + std::to_string(KeyDeeper.second) + "]";
  Key(o, "KeyHigher");
  o += "[" + std::to_string(KeyHigher.first) + "," + std::to_string(KeyHigher.second) + "]";
  Key(o, "HighscoreNames");
  o += "[";
  for (int p = 1; p <= 8; p++) {
    o += p > 1 ? ",[" : "[";
    for (int j = 1; j <= 6; j++) {
      if (j > 1) o += ",";
      o += JsonString(HighscoreNames[p][j]);
    }
    o += "]";
  }
  o += "]";
  Key(o, "HighscoreScores");
  o += "[";
  for (int p = 1; p <= 8; p++) {
    o += p > 1 ? ",[" : "[";
    // Scores start at slot 0 and names at position 1, so a score row has seven entries and a name
    // row six.
    for (int j = 0; j <= 6; j++) {
      if (j > 0) o += ",";
      o += std::to_string(HighscoreScores[p][j]);
    }
    o += "]";
  }
  o += "]";
  Num(o, "GrainIndex", GrainIndex);
  Key(o, "Mode");
  o += graph::GraphicsActive() ? "\"graphics\"" : "\"text\"";
  o += "\n}\n";
}

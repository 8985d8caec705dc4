// KWB.DAT: six lines ended by CR LF: DimX, DimY, DimZ, MinePercent, then
// the two raw bytes of the deeper and of the higher layer key.
//
// A file the game did not write is read by one rule: when a dimension is
// outside 1..10, the percentage outside 1..8, or the combination gives
// fewer than two mines, the dimensions and the percentage all take their
// defaults; a key line that is not a key the options dialog could have
// captured takes the default key of its line.
#include "dialogs/settings.h"

#include <cstring>
#include <string>

#include "display/display.h"
#include "game/cube.h"
#include "game/services.h"
#include "game/state.h"
#include "music/melody.h"
#include "platform/dosfiles.h"
#include "platform/graph.h"
#include "platform/machine.h"


static const char* const SettingsFile = "KWB.DAT";

bool AcceptableLayerKey(KeyPair k) {
  uint8_t f = k.first, s = k.second;
  if ((f >= '0' && f <= '9') || (f >= 'A' && f <= 'Z') || (f >= 'a' && f <= 'z')) return s == NoSecondKey;
  // F1..F10, code 69, and the cursor keys.
  if (f == ExtendedKey) return (s >= ScanF1 && s <= ScanF1 + 10) || s == ScanUp || s == ScanLeft || s == ScanRight || s == ScanDown;
  return false;
}

static KeyPair KeyLine(const std::string& line, KeyPair fallback) {
  if (line.size() < 2) return fallback;
  KeyPair k = {uint8_t(line[0]), uint8_t(line[1])};
  return AcceptableLayerKey(k) ? k : fallback;
}

static bool KeyLineValid(const std::string& line) {
  return line.size() >= 2 && AcceptableLayerKey({uint8_t(line[0]), uint8_t(line[1])});
}

// The six lines of a KWB.DAT, and whether its dimensions and percentage
// can be taken as they stand.
static std::vector<std::string> SettingsLines(const std::vector<uint8_t>& data, bool& dimensionsValid) {
  std::vector<std::string> lines = dosfiles::SplitTextLines(data, 6);
  lines.resize(6);
  uint8_t x = uint8_t(dosfiles::ReadInteger(lines[0])), y = uint8_t(dosfiles::ReadInteger(lines[1])),
          z = uint8_t(dosfiles::ReadInteger(lines[2]));
  int16_t p = int16_t(dosfiles::ReadInteger(lines[3]));
  bool inRange = x >= 1 && x <= 10 && y >= 1 && y <= 10 && z >= 1 && z <= 10 && p >= 1 && p <= 8;
  dimensionsValid = inRange && MineTargetFor(x, y, z, p) >= 2;
  return lines;
}

void ParseSettings(const std::vector<uint8_t>& data) {
  bool valid;
  std::vector<std::string> lines = SettingsLines(data, valid);
  if (valid) {
    DimX = uint8_t(dosfiles::ReadInteger(lines[0]));
    DimY = uint8_t(dosfiles::ReadInteger(lines[1]));
    DimZ = uint8_t(dosfiles::ReadInteger(lines[2]));
    MinePercent = int16_t(dosfiles::ReadInteger(lines[3]));
  } else {
    DimX = DimY = DimZ = 10;
    MinePercent = 1;
  }
  KeyDeeper = KeyLine(lines[4], DefaultKeyDeeper);
  KeyHigher = KeyLine(lines[5], DefaultKeyHigher);
}

bool SettingsFileValid(const std::vector<uint8_t>& data) {
  bool valid;
  std::vector<std::string> lines = SettingsLines(data, valid);
  return valid && KeyLineValid(lines[4]) && KeyLineValid(lines[5]);
}

void LoadSettings() {
  std::vector<uint8_t> data;
  if (!dosfiles::ReadFileStart(SettingsFile, dosfiles::TextBudget(6), data)) {
    DimX = DimY = DimZ = 10;
    MinePercent = 1;
    KeyDeeper = DefaultKeyDeeper;
    KeyHigher = DefaultKeyHigher;
    return;
  }
  ParseSettings(data);
}

std::vector<uint8_t> SettingsFileBytes() {
  std::string s;
  for (long v : {long(DimX), long(DimY), long(DimZ), long(MinePercent)}) s += std::to_string(v) + "\r\n";
  for (KeyPair k : {KeyDeeper, KeyHigher}) {
    s += char(k.first);
    s += char(k.second);
    s += "\r\n";
  }
  return std::vector<uint8_t>(s.begin(), s.end());
}

int SaveSettings() { return dosfiles::ReplaceFile(SettingsFile, SettingsFileBytes(), SettingsFileValid); }

void InitStartupState() {
  LoadSettings();
  MouseSetRangeX(6, int16_t(graph::GetMaxX() - 5));
  MouseSetRangeY(4, int16_t(graph::GetMaxY() - 3));
  CurrentLayer = 1;
  ViewAxis = 1;
  std::memset(Marks, 0, sizeof Marks);
  std::memset(EmptyCube, 0, sizeof EmptyCube);
  for (int i = 1; i <= 280; i++) GrainDone[i] = false;
  std::memcpy(EmptyMarks, Marks, sizeof Marks);
  MarkCount = 0;
  GameWon = false;
  ElapsedSeconds = 0;
  ClockRunning = false;
  AllMarked = false;
  TimedOut = false;
  MelodyOn = true;
  SoundOn = true;
  machine::Randomize();
  MelodyInit();
  FillSandTables();
}

// KWB.Hai: 8 tables of 6 entries, each a name line and a score line whose
// characters are stored lowered by HighscoreDigitShift, CR LF line ends.
//
// A file the game did not write is read by one rule: lines are ended by
// CR LF, LF or CR, the text end mark ends the file, missing lines read as
// empty; a name is the first 10 bytes of its line with control bytes shown
// as blanks; a score that is not a signed decimal number within 32 bits
// reads as 0. The tables keep the order of the file.
#include <algorithm>
#include <string>

#include "game/state.h"
#include "platform/dosfiles.h"
#include "scores/scores.h"


static const char* const HighscoreFile = "KWB.Hai";

// No score character may become a line end or the text end mark.
static constexpr bool ShiftIsSafe() {
  for (char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-'}) {
    uint8_t b = uint8_t(uint8_t(c) - HighscoreDigitShift);
    if (b == 10 || b == 13 || b == 26) return false;
  }
  return true;
}
static_assert(ShiftIsSafe());

void DefaultHighscores() {
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      HighscoreNames[p][j] = "3D-Chef...";
      HighscoreScores[p][j] = 7 - j;
    }
}

static std::string DecodedScore(std::string line) {
  for (char& c : line) c = char(uint8_t(uint8_t(c) + HighscoreDigitShift));
  return line;
}

void ParseHighscores(const std::vector<uint8_t>& data) {
  std::vector<std::string> lines = dosfiles::SplitTextLines(data, 96);
  lines.resize(96);
  size_t n = 0;
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      std::string name = lines[n++].substr(0, 10);
      for (char& c : name)
        if (uint8_t(c) < 32) c = ' ';
      std::string score = DecodedScore(lines[n++].substr(0, 255));
      HighscoreNames[p][j] = name;
      HighscoreScores[p][j] = dosfiles::ReadInteger(score);
    }
}

void LoadHighscores() {
  std::vector<uint8_t> data;
  if (!dosfiles::ReadFileStart(HighscoreFile, dosfiles::TextBudget(96), data)) {
    DefaultHighscores();
    return;
  }
  ParseHighscores(data);
}

std::vector<uint8_t> HighscoreFileBytes() {
  std::string s;
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      s += HighscoreNames[p][j] + "\r\n";
      for (char c : std::to_string(HighscoreScores[p][j])) s += char(uint8_t(uint8_t(c) - HighscoreDigitShift));
      s += "\r\n";
    }
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A score line as SaveHighscores writes one: an optional minus sign and
// digits.
static bool ScoreLineValid(const std::string& line) {
  std::string text = DecodedScore(line);
  size_t i = !text.empty() && text[0] == '-';
  if (i >= text.size()) return false;
  return std::all_of(text.begin() + long(i), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HighscoreFileValid(const std::vector<uint8_t>& data) {
  std::vector<std::string> lines = dosfiles::SplitTextLines(data, 96);
  if (lines.size() < 96) return false;
  for (size_t n = 1; n < 96; n += 2)
    if (!ScoreLineValid(lines[n])) return false;
  return true;
}

int SaveHighscores() {
  return dosfiles::ReplaceFile(HighscoreFile, HighscoreFileBytes(), HighscoreFileValid);
}

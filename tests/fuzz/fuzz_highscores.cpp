// KWB.Hai as it may come: names of at most ten printable bytes, and what
// the game writes back reads the same.
#include <cstdlib>

#include "game/state.h"
#include "scores/scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseHighscores(std::vector<uint8_t>(data, data + size));
  std::string names[9][7];
  int32_t scores[9][7];
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      if (HighscoreNames[p][j].size() > 10) std::abort();
      for (unsigned char c : HighscoreNames[p][j])
        if (c < 32) std::abort();
      names[p][j] = HighscoreNames[p][j];
      scores[p][j] = HighscoreScores[p][j];
    }
  ParseHighscores(HighscoreFileBytes());
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      if (HighscoreScores[p][j] != scores[p][j]) std::abort();
      if (HighscoreNames[p][j] != names[p][j]) std::abort();
    }
  return 0;
}

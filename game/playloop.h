// The play loop and the game clock with the end-of-game flags.
#pragma once
#include <cstdint>

extern bool ClockRunning;
extern int32_t StartSeconds, ElapsedSeconds;
extern bool MineHit, GameWon, AllMarked, TimedOut;

void PlayGame();

/*
 * Defines the shared variables with their values at program start; the image pointers stay null
 * until the images are built.
 */
#include "game/state.h"

int16_t MouseX, MouseY, MouseButtons;
int16_t LastMouseX, LastMouseY, LastMouseButtons;
KeyPair LastKey = {'.', '.'};
uint8_t* ScreenBuffer = nullptr;

KeyPair KeyDeeper = DefaultKeyDeeper, KeyHigher = DefaultKeyHigher;
bool SoundOn = true;

bool ClockRunning = false;
int32_t StartSeconds = 0, ElapsedSeconds = 0;
bool MineHit = false, GameWon = false, AllMarked = false, TimedOut = false;

uint8_t* CursorImage = nullptr;
uint8_t* MineImage = nullptr;
uint8_t* CrossedMineImage = nullptr;

// One row and column extra let percentage and position serve directly as indices.
std::string HighscoreNames[9][7];
int32_t HighscoreScores[9][7];

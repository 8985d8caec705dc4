// The program-wide state that several parts of the game read, declared
// here where it is defined (state.cpp), below every part that reads it:
// the keys and the mouse as last read, the settings, the game clock with
// the end-of-game flags, the images and the highscore tables. The field
// itself, its size and the view are in cube.h.
#pragma once
#include <cstdint>
#include <string>

// Key codes the loops compare with: a plain key is its character and
// NoSecondKey, an extended key ExtendedKey and its scan code.
constexpr uint8_t ReturnKey = 13;
constexpr uint8_t EscapeKey = 27;
constexpr uint8_t NoSecondKey = '.';
constexpr uint8_t NoKey = '.';  // the first byte of LastKey while no key counts
constexpr uint8_t ExtendedKey = 0;
constexpr uint8_t ScanF1 = 59, ScanUp = 72, ScanLeft = 75, ScanRight = 77, ScanDown = 80;

struct KeyPair {
  uint8_t first, second;
  bool operator==(const KeyPair&) const = default;
};

// The mouse and the keys as last read, and the screen copy's buffer.
extern int16_t MouseX, MouseY, MouseButtons;
extern int16_t LastMouseX, LastMouseY, LastMouseButtons;
extern KeyPair LastKey;
extern uint8_t* ScreenBuffer;

// Settings: the layer keys kept in KWB.DAT, and the sound effects' switch
// (on at every start).
extern KeyPair KeyDeeper, KeyHigher;
extern bool SoundOn;
constexpr KeyPair DefaultKeyDeeper = {'2', NoSecondKey};
constexpr KeyPair DefaultKeyHigher = {'1', NoSecondKey};

// The game clock and the end-of-game flags.
extern bool ClockRunning;
extern int32_t StartSeconds, ElapsedSeconds;
extern bool MineHit, GameWon, AllMarked, TimedOut;

// The images built once during the intro: the cursor cross, the mine and
// the crossed-out mine.
extern uint8_t* CursorImage;
extern uint8_t* MineImage;
extern uint8_t* CrossedMineImage;

// The eight highscore tables, one per mine percentage.
extern std::string HighscoreNames[9][7];  // [percent 1..8][position 1..6]
extern int32_t HighscoreScores[9][7];     // [percent 1..8][slot 0..6], slot 0 the sentinel

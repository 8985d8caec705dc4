// Mouse, keyboard, text-cursor, Ctrl-Break and whole-screen services that
// every interactive screen of the game uses, with their shared state.
#pragma once
#include <cstdint>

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

extern int16_t MouseX, MouseY, MouseButtons;
extern int16_t LastMouseX, LastMouseY, LastMouseButtons;
extern KeyPair LastKey;
extern uint8_t* ScreenBuffer;

void MouseReset();
void MouseRead();
void MouseSetPosition();
void MouseSetRangeX(int16_t min, int16_t max);
void MouseSetRangeY(int16_t min, int16_t max);
void DrawCursor(int x, int y);
KeyPair ReadKeyPair();
void FlushKeys();
void HideTextCursor();
void ShowTextCursor();
void BreakHandler();
void SaveScreen();
void RestoreScreen();

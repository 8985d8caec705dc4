// Mouse, keyboard, text-cursor, Ctrl-Break and whole-screen services that
// every interactive screen of the game uses, with their shared state.
#pragma once
#include <cstdint>

#include "game/state.h"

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

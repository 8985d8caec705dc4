// The intro picture shown once at start, and the cursor and mine images
// built during it.
#pragma once
#include <cstdint>

extern uint8_t* CursorImage;
extern uint8_t* MineImage;
extern uint8_t* CrossedMineImage;

void BuildSprites();
void DrawIntroFrame();  // the raised frame, seven pixels wide
void ShowIntro();
void WaitKeyOrClick(uint8_t seconds);
[[noreturn]] void AbortIntro();

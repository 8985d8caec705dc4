// The program frame: start-up, the cycle of games and the shut-down.
#pragma once
#include <cstdint>

int TiefgrabMain();
void StartGraphics();
int16_t DetectVga256();
void ShowNotice();
void ExitEffect();

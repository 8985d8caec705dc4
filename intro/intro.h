// The intro picture shown once at start, and the cursor and mine images
// built during it.
#pragma once
#include <cstdint>
#include <cstdio>

void BuildSprites();
void DrawIntroFrame();  // the raised frame, seven pixels wide
void ShowIntro();
// The colours that make the picture visible: the violet and green ramps,
// their light entries and the greys (1..92).
void RevealPalette();
void WaitKeyOrClick(uint8_t seconds);
[[noreturn]] void AbortIntro();
// The picture file: a regular file opened for reading, or null; its
// 64,000 bytes read in blocks of 1,000 (false when it is short).
FILE* OpenPicture(const char* name);
bool ReadPictureBlocks(FILE* f, uint8_t* screen);

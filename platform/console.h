// The DOS console: an 80 x 25 text screen of (CP437 character, attribute)
// cells, the BIOS key buffer and the line input.
#pragma once
#include <cstdint>
#include <string>

namespace console {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr int Blink = 16;

void ClrScr();
void GotoXY(int column, int row);
int WhereX();
int WhereY();
void TextColor(int colour);
uint8_t TextAttr();
// Writes CP437 text at the cursor; Writeln ends the line. Lines ended by
// Writeln also go to standard output as UTF-8.
void Write(const std::string& cp437);
void Writeln(const std::string& cp437 = "");
void WriteChar(uint8_t c);
void WriteInt(long value, int width);
// Line input with echo: Backspace deletes, Escape clears, Enter ends,
// at most 126 characters.
std::string ReadLine();
// What key k does to a line being read; true for Enter, which ends it.
bool EditLine(std::string& line, uint8_t k);

bool KeyPressed();
uint8_t ReadKey();
// The game takes whatever key comes next as a key of its own (a layer key
// being chosen): keys a host keeps for itself (a browser's F5) reach it too.
void CaptureKeys(bool on);

// Video BIOS function 1: cursor shape (CX); 2000h hides the cursor.
void SetCursorShape(uint16_t cx);
int StartupVideoMode();  // 3 (colour) or 7 (monochrome)

// The text screen as 4,000 bytes (character, attribute, row by row).
const uint8_t* TextScreenData();
uint16_t CursorShape();

}  // namespace console

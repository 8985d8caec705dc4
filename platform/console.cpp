// The DOS console on the 80 x 25 text screen. Lines ended by Writeln also
// go to standard output as UTF-8, so a terminal shows them; text placed
// with GotoXY stays on the text screen.
#include "platform/console.h"

#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/replay.h"

namespace console {

// Bits 0 to 3 are the foreground, 4 to 6 the background and bit 7 the blink; 7 is light grey on
// black.
static uint8_t attr = 7;
// The CP437 characters of the unfinished line, kept until Writeln converts and prints them.
static std::string lineMirror;
// Text placed with GotoXY stays on the text screen: from the placing to
// the next line end nothing goes to standard output.
static bool placed = false;

static void AllRows() {
  for (int r = 0; r < Rows; r++) core::MarkTextRowDirty(r);
}

static void Scroll() {
  AllRows();
  // A row takes 160 bytes, so rows 1 to 24 move up by one and the last is blanked in the current
  // attribute.
  std::memmove(core::TextCells, core::TextCells + 160, 160 * 24);
  for (int i = 160 * 24; i < 4000; i += 2) {
    core::TextCells[i] = ' ';
    core::TextCells[i + 1] = attr;
  }
}

// Wrapping at the right edge leaves lineMirror alone, so a long text still reaches standard output
// as one line.
static void NewLine() {
  core::TextCursorX = 0;
  if (++core::TextCursorY >= Rows) {
    core::TextCursorY = Rows - 1;
    Scroll();
  }
}

void WriteChar(uint8_t c) {
  core::EnsureStarted();
  switch (c) {
    case 13: core::TextCursorX = 0; break;
    case 10:
      // Only a line feed ends the placed state; a carriage return just moves the cursor.
      placed = false;
      if (++core::TextCursorY >= Rows) {
        core::TextCursorY = Rows - 1;
        Scroll();
      }
      break;
    case 7: break;
    case 8:
      if (core::TextCursorX > 0) core::TextCursorX--;
      break;
    default: {
      int i = 2 * (core::TextCursorY * Columns + core::TextCursorX);
      core::TextCells[i] = c;
      core::TextCells[i + 1] = attr;
      // Marked before the cursor moves on, because a wrap changes the row and the mark at the end
      // then covers the new one.
      core::MarkTextRowDirty(core::TextCursorY);
      if (!placed) lineMirror += char(c);
      if (++core::TextCursorX >= Columns) NewLine();
    }
  }
  core::MarkTextRowDirty(core::TextCursorY);  // the cursor may have moved to it
}

void ClrScr() {
  core::EnsureStarted();
  for (int i = 0; i < 4000; i += 2) {
    core::TextCells[i] = ' ';
    core::TextCells[i + 1] = attr;
  }
  core::TextCursorX = core::TextCursorY = 0;
  lineMirror.clear();
  placed = false;
  AllRows();
}

void GotoXY(int column, int row) {
  core::EnsureStarted();
  // A position outside the screen is ignored whole: cursor, mirror and placed state stay as they
  // were.
  if (column < 1 || column > Columns || row < 1 || row > Rows) return;
  core::MarkTextRowDirty(core::TextCursorY);
  core::TextCursorX = column - 1;
  core::TextCursorY = row - 1;
  lineMirror.clear();
  placed = true;
  core::MarkTextRowDirty(core::TextCursorY);
}

int WhereX() { return core::TextCursorX + 1; }
int WhereY() { return core::TextCursorY + 1; }

// The background bits are kept. Colour 30, which is 14 plus Blink, gives attribute 8E hex on
// black.
void TextColor(int c) { attr = uint8_t((attr & 0x70) | (c & 15) | ((c & 16) ? 0x80 : 0)); }
uint8_t TextAttr() { return attr; }

void Write(const std::string& text) {
  for (unsigned char c : text) WriteChar(c);
}

void Writeln(const std::string& text) {
  Write(text);
  // An empty line is still printed unless the text was placed. This must come before the line feed
  // below, which clears the placed state.
  if (!placed || !lineMirror.empty()) {
    std::string out = cp437::ToUtf8(lineMirror);
    std::fputs(out.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  lineMirror.clear();
  WriteChar(13);
  WriteChar(10);
}

// Pads on the left: 42 in width 5 gets three spaces. A number wider than the field is written in
// full.
void WriteInt(long value, int width) {
  std::string s = std::to_string(value);
  while (int(s.size()) < width) s.insert(s.begin(), ' ');
  Write(s);
}

// Either result goes through a pacing call, so a loop that keeps testing for keys does not spin
// freely. During playback the replay answers and the keyboard is not polled.
bool KeyPressed() {
  if (replay::Playing()) return replay::PlayKeyTest();
  replay::Call call;
  core::Poll();
  bool pressed = !core::Keys.empty();
  if (pressed)
    core::BusyPoll();
  else
    core::IdlePoll();
  replay::NoteKeyTest(pressed);
  return pressed;
}

// Blocks until a key is there, waiting at most 10 ms at a time and waking early on input. An
// extended key takes two calls: 0 first, then its scan code.
uint8_t ReadKey() {
  if (replay::Playing()) return replay::PlayKey();
  replay::Call call;
  core::Poll();
  while (core::Keys.empty()) {
    core::WaitMicros(10000, true);
    core::Poll();
  }
  uint8_t k = core::Keys.front();
  core::Keys.pop_front();
  replay::NoteKey(k);
  return k;
}

// Steps back over a wrapped line too: from column 0 it goes to column 79 of the row above. At the
// top left corner it does nothing.
static void EraseBack() {
  if (core::TextCursorX > 0) {
    core::TextCursorX--;
  } else if (core::TextCursorY > 0) {
    core::TextCursorY--;
    core::TextCursorX = Columns - 1;
  } else {
    return;
  }
  int i = 2 * (core::TextCursorY * Columns + core::TextCursorX);
  core::TextCells[i] = ' ';
  core::TextCells[i + 1] = attr;
  if (!lineMirror.empty()) lineMirror.pop_back();
  AllRows();
}

void CaptureKeys(bool on) { backend::KeyUseChanged(on ? backend::KeyUse::AnyKey : backend::KeyUse::Keys); }

// Changes only the string; ReadLine works out the echo from the change in length. At 126
// characters further text is ignored, while Backspace, Escape and Enter still work.
bool EditLine(std::string& line, uint8_t k) {
  if (k == 13) return true;
  if (k == 8 && !line.empty()) line.pop_back();
  if (k == 27) line.clear();
  if (k >= 32 && line.size() < 126) line += char(k);
  return false;
}

std::string ReadLine() {
  std::string line;
  backend::KeyUseChanged(backend::KeyUse::Line);
  try {
    for (;;) {
      uint8_t k = ReadKey();
      if (k == 0) {
        ReadKey();  // the scan code of an extended key
        continue;
      }
      std::string before = line;
      if (EditLine(line, k)) break;
      // Escape on a five-character line erases five cells. A key that left the line unchanged
      // echoes nothing.
      for (size_t n = before.size(); n > line.size(); n--) EraseBack();
      if (line.size() > before.size()) WriteChar(k);
    }
  } catch (const machine::CloseRequest&) {
    // The window is closing: what was typed counts as entered.
  }
  // Reached after a close request as well, so the backend always leaves line input.
  backend::KeyUseChanged(backend::KeyUse::Keys);
  // Typed text, and any prompt before it on the line, is dropped here and does not reach standard
  // output.
  lineMirror.clear();
  WriteChar(13);
  WriteChar(10);
  return line;
}

void SetCursorShape(uint16_t cx) {
  core::TextCursorShape = cx;
  // The cursor's row must be shown anew for the new shape to appear.
  core::MarkTextRowDirty(core::TextCursorY);
}

int StartupVideoMode() { return 3; }
const uint8_t* TextScreenData() { return core::TextCells; }
uint16_t CursorShape() { return core::TextCursorShape; }

}  // namespace console

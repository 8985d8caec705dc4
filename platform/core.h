// State shared by the platform's services and its backends. The game
// never includes this header.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace core {

// Screen memory, DAC and the text screen.
extern uint8_t Vram[64000];
extern uint8_t Palette[768];
extern uint8_t TextCells[4000];
extern bool GraphicsMode;       // what the display shows
extern uint16_t TextCursorShape;
extern int TextCursorX, TextCursorY;  // 0-based
extern bool TerminalOnly;       // no display: console on stdin/stdout

// Something visible changed since the last presented frame: rows of the
// graphics screen whose pixels changed, palette entries that changed.
extern bool ScreenDirty;
extern int16_t DirtyFrom[200], DirtyTo[200];  // changed columns of each row (From > To: none)
inline void MarkDirty(int x, int y) {
  if (x < DirtyFrom[y]) DirtyFrom[y] = int16_t(x);
  if (x > DirtyTo[y]) DirtyTo[y] = int16_t(x);
  ScreenDirty = true;
}
void MarkAllRowsDirty();
extern bool TextRowDirty[25];  // rows of the text screen to show anew
inline void MarkTextRowDirty(int row) {
  if (row >= 0 && row < 25) TextRowDirty[row] = true;
  ScreenDirty = true;
}
// Palette entries changed since the last presented frame.
extern bool PalettePending[256];
extern uint64_t FramesPresented;
void MarkScreenDirty();
void FramePresented();

// Key buffer as the BIOS keeps it: up to 15 keys (an extended key is one,
// its 0 and scan code); a key typed into a full buffer is lost, so endless
// input costs no memory. The headless runner's script types past it.
constexpr size_t KeyBufferKeys = 15;
extern std::deque<uint8_t> Keys;
size_t KeyRoom();  // keys the buffer takes still
void PushKey(uint8_t code);
void PushExtendedKey(uint8_t scan);
void ScriptKey(uint8_t code);  // the runner's script: past the bound
// Keys made after a press wait until the pass that acts on the press is
// over; a wait that reads no mouse lets them through behind a press too.
bool ReleaseHeldKeys(bool evenBehindAPress);  // true when keys came through
bool KeyMade();    // a key in the buffer or waiting to enter it
void ClearInput(); // no key, no press pending

// Mouse as the driver keeps it.
extern bool MouseDriverPresent;
extern int PointerX, PointerY, PointerButtons;
extern int RangeMinX, RangeMaxX, RangeMinY, RangeMaxY;
void SetPointer(int x, int y);  // clamped to the ranges
void SetButtons(int buttons);
int TakeLatchedPresses();  // presses not yet seen by a mouse read
// A wait that reads no mouse takes back the presses made during it:
// LatchedPresses() at its start, ForgetPressesSince() with it at its end.
int LatchedPresses();
void ForgetPressesSince(int latched);

// Mouse reads made so far (the benchmark's measure of input delay).
extern uint64_t MouseReads;

// Any input event since the flag was last cleared, and a key or a
// button among them.
extern bool InputArrived;
extern bool KeyArrived;
extern bool ButtonArrived;

extern std::atomic<bool> CloseRequested;
// The display went away (a logout, a crashed X server).
extern std::atomic<bool> DisplayGone;
// The program must end at once: SIGTERM, SIGHUP or the display's loss. It
// ends in order and keeps its files, but its waits run through and nothing
// more is shown or sounded, so the files are written within a moment.
extern std::atomic<bool> EndNow;
void EndAtOnce();
// Readable once EndNow is set: a backend's wait watches it too, so that a
// signal that came to another thread ends the wait as well (-1: none).
int EndNowFd();
// A close request that is not held off ends waits early.
bool CloseInterrupts();
void HoldCloseRequests(bool hold);

// Pacing (pacing.cpp).
void Poll();                       // pump input, present when due
void IdlePoll();                   // a key test that found nothing
void BusyPoll();                   // a key test that found a key
// A pass of a polling loop waits for its slot before its first read: a
// mouse read made twice, or a clock read made twice in a loop that reads
// no mouse, starts the next pass.
void PaceMouseRead();
void PaceClockRead();
void WaitMicros(uint64_t micros, bool wakeOnInput);
void DrawingCost(uint64_t micros); // slow-machine drawing time
// Waits out the drawing not yet paid for, before a speaker change; returns
// the change's moment on the slow machine's schedule (at most the present).
uint64_t PayDrawing();
// Waits until backend::NowMicros() >= until, through the backend's wait
// for input; returns early (true) when input arrives and wakeOnInput is
// set, or a close request interrupts; a text screen's blink ends it (false)
// to be shown.
bool SleepUntil(uint64_t until, bool wakeOnInput);
// Waits until backend::NowMicros() >= moment for a replayed call,
// presenting frames; the player's key or close request ends the replay.
void WaitForMoment(uint64_t moment);

// Frames at up to 70 a second, the display's pace: a pass (50 a second)
// shows its drawing as soon as it waits.
constexpr uint64_t FrameMicros = 14286;
constexpr uint64_t PassSlotMicros = 20000;

// A backend with a screen holds a message that ends the program: the text
// screen in view until a key, a left click, over() (the display gone, a
// new close request) or ten seconds.
void HoldOnScreen(bool (*over)());

void EnsureStarted();
void RestoreBreakHandling();

}  // namespace core

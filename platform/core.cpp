// The platform core: the screen memory and what of it waits to be shown,
// the start of the platform, the end signals and the close requests, and
// the message held on screen at the program's end. Its other services
// have a file each: the clock (timing.cpp), the pacing of the polling
// loops (pacing.cpp), keys and the mouse (mouse.cpp), the speaker's front
// end (speaker.cpp), heap, random generator, Ctrl-Break and the end
// (machine.cpp).
#include "platform/core.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/replay.h"

namespace core {

uint8_t Vram[64000];
uint8_t Palette[768];
uint8_t TextCells[4000];
bool GraphicsMode = false;
uint16_t TextCursorShape = 0x0607;
int TextCursorX = 0, TextCursorY = 0;
bool TerminalOnly = false;
bool ScreenDirty = true;
int16_t DirtyFrom[200], DirtyTo[200];
bool TextRowDirty[25];
bool PalettePending[256];
uint64_t FramesPresented = 0;

std::atomic<bool> CloseRequested{false};
std::atomic<bool> DisplayGone{false};
std::atomic<bool> EndNow{false};

static int endPipe[2] = {-1, -1};
int EndNowFd() { return endPipe[0]; }

// Safe in a signal handler: atomics and a write to a pipe.
void EndAtOnce() {
  EndNow = true;
  CloseRequested = true;
  if (endPipe[1] >= 0) {
    int saved = errno;
    ssize_t n = write(endPipe[1], "!", 1);
    (void)n;
    errno = saved;
  }
}

// SIGTERM and SIGHUP (the terminal the game was started from closed, a
// session ending) end the game in order, as closing the window does, but
// at once: whoever sent them waits only a moment.
static void OnEndSignal(int) { EndAtOnce(); }
static int holdClose = 0;
bool CloseInterrupts() { return CloseRequested.load() && holdClose == 0; }
void HoldCloseRequests(bool hold) { holdClose += hold ? 1 : -1; }

static bool started = false;

void EnsureStarted() {
  if (started) return;
  started = true;
#ifndef __EMSCRIPTEN__
  if (pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0) endPipe[0] = endPipe[1] = -1;
#endif
  std::signal(SIGTERM, OnEndSignal);
  std::signal(SIGHUP, OnEndSignal);
  std::signal(SIGPIPE, SIG_IGN);  // a closed terminal or display is an error, not the end
  MarkAllRowsDirty();
  for (int i = 0; i < 4000; i += 2) {
    TextCells[i] = ' ';
    TextCells[i + 1] = 7;
  }
  backend::Start();
  replay::Started();
}

void MarkScreenDirty() { ScreenDirty = true; }

void MarkAllRowsDirty() {
  for (int y = 0; y < 200; y++) {
    DirtyFrom[y] = 0;
    DirtyTo[y] = 319;
  }
  for (bool& r : TextRowDirty) r = true;
  ScreenDirty = true;
}

static void ClearDirtyRows() {
  for (int y = 0; y < 200; y++) {
    DirtyFrom[y] = 320;
    DirtyTo[y] = -1;
  }
  for (bool& r : TextRowDirty) r = false;
}

void FramePresented() {
  ScreenDirty = false;
  ClearDirtyRows();
  std::memset(PalettePending, 0, sizeof PalettePending);
  FramesPresented++;
}

void HoldOnScreen(bool (*over)()) {
  GraphicsMode = false;  // the message is on the text screen
  backend::ModeChanged();
  ClearInput();
  const uint64_t until = backend::NowMicros() + 10000000;
  for (;;) {
    if (EndNow) break;
    backend::PresentFrame();
    uint64_t now = backend::NowMicros();
    if (now >= until || over()) break;
    SleepUntil(std::min(until, now + FrameMicros), true);
    if (KeyMade() || (TakeLatchedPresses() & 1)) break;
  }
}

}  // namespace core

// The platform core: key buffer, mouse driver, clock, pacing, speaker
// front end, heap, random generator, Ctrl-Break and the program's end.
//
// Pacing. Every screen of the game is a busy polling loop. A clock read
// is the pace maker: it waits for the next 20 ms slot of the time of day,
// so a loop makes about 50 passes a second; input ends the wait, for a
// pass at least a frame after the last one, so that what the player does
// is on the screen within a frame and the hourglass stream never steps
// faster than the frames. Key tests and mouse reads that find nothing new
// three times in a row (more than one pass of the play loop makes) wait
// 20 ms, or for input. Frames are presented at display pace whenever
// something visible changed: a pass's drawing at the start of its wait.
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/sysinfo.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/dosfiles.h"
#include "platform/core.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/speaker.h"
#include "platform/timing.h"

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

std::deque<uint8_t> Keys;
bool MouseDriverPresent = false;
int PointerX = 0, PointerY = 0, PointerButtons = 0;
int RangeMinX = 0, RangeMaxX = 639, RangeMinY = 0, RangeMaxY = 199;
bool InputArrived = false;
uint64_t MouseReads = 0;
std::atomic<bool> CloseRequested{false};
std::atomic<bool> DisplayGone{false};

// SIGTERM and SIGHUP (the terminal the game was started from closed) end
// the game in order, as closing the window does.
static void OnEndSignal(int) { CloseRequested = true; }
static int holdClose = 0;
bool CloseInterrupts() { return CloseRequested.load() && holdClose == 0; }
void HoldCloseRequests(bool hold) { holdClose += hold ? 1 : -1; }

static bool started = false;
static uint64_t lastPresent = 0;
static uint64_t lastPass = 0;
static int idlePolls = 0;
static uint64_t drawingDebt = 0;

void EnsureStarted() {
  if (started) return;
  started = true;
  std::signal(SIGTERM, OnEndSignal);
  std::signal(SIGHUP, OnEndSignal);
  std::signal(SIGPIPE, SIG_IGN);  // a closed terminal or display is an error, not the end
  MarkAllRowsDirty();
  for (int i = 0; i < 4000; i += 2) {
    TextCells[i] = ' ';
    TextCells[i + 1] = 7;
  }
  backend::Start();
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

static void PresentIfDue() {
  uint64_t now = backend::NowMicros();
  if (ScreenDirty && now >= lastPresent + FrameMicros) {
    backend::PresentFrame();
    lastPresent = now;
  }
}

// A press is seen by at least one mouse read, even when the button is up
// again before the game polls (a quick click on a modern machine).
static int latchedPresses = 0;

int TakeLatchedPresses() {
  int p = latchedPresses;
  latchedPresses = 0;
  return p;
}

// A key brings the next pass at once (a key is often followed by a
// sound); pointer moves bring it a frame after the last pass.
static bool keyArrived = false;

void PushKey(uint8_t code) {
  Keys.push_back(code);
  InputArrived = true;
  keyArrived = true;
}

void PushExtendedKey(uint8_t scan) {
  Keys.push_back(0);
  Keys.push_back(scan);
  InputArrived = true;
  keyArrived = true;
}

void SetPointer(int x, int y) {
  if (x < RangeMinX) x = RangeMinX;
  if (x > RangeMaxX) x = RangeMaxX;
  if (y < RangeMinY) y = RangeMinY;
  if (y > RangeMaxY) y = RangeMaxY;
  if (x != PointerX || y != PointerY) InputArrived = true;
  PointerX = x;
  PointerY = y;
}

void SetButtons(int buttons) {
  if (buttons != PointerButtons) InputArrived = true;
  latchedPresses |= buttons & ~PointerButtons;
  PointerButtons = buttons;
}

// Waits until the given time, presenting frames that fall due meanwhile.
static bool WaitUntil(uint64_t until, bool wakeOnInput) {
  if (DisplayGone) {
    machine::CheckCloseRequest();
    return false;  // nobody to show the waits to: the end comes at once
  }
  for (;;) {
    uint64_t now = backend::NowMicros();
    if (now >= until) return false;
    uint64_t next = until;
    if (ScreenDirty) {
      uint64_t frame = lastPresent + FrameMicros;
      if (frame <= now) {
        PresentIfDue();
        continue;
      }
      if (frame < next) next = frame;
    }
    bool woke = backend::SleepUntil(next, wakeOnInput);
    PresentIfDue();
    machine::CheckCloseRequest();  // even a long delay ends when the window closes
    if (woke && wakeOnInput) return true;
  }
}

// The drawing time not yet waited for; the next wait includes it.
static uint64_t TakeDrawingDebt() {
  uint64_t d = drawingDebt;
  drawingDebt = 0;
  return d;
}

void WaitMicros(uint64_t micros, bool wakeOnInput) {
  WaitUntil(backend::NowMicros() + TakeDrawingDebt() + micros, wakeOnInput);
}

void Poll() {
  EnsureStarted();
  backend::Pump();
  PresentIfDue();
  machine::CheckCloseRequest();
}

void BusyPoll() { idlePolls = 0; }

void IdlePoll() {
  if (++idlePolls >= 3) {
    idlePolls = 0;
    InputArrived = false;
    WaitMicros(20000, true);
  }
}

// A clock read waits for the next pass slot of the time of day, so that
// passes fall just after even hundredths and the melody's steps keep their
// lengths. Input ends the wait early: a key at once, a pointer move for a
// pass no sooner than a frame after the last one and not before the last
// pass's drawing is done.
void PaceClockRead() {
  uint64_t now = backend::NowMicros();
  uint64_t debt = TakeDrawingDebt();
  uint64_t tod = backend::TimeOfDayMicros() + debt;
  uint64_t drawn = now + debt;
  uint64_t slot = drawn + (PassSlotMicros - tod % PassSlotMicros);
  uint64_t early = std::max(drawn, lastPass + FrameMicros);
  if (!InputArrived) WaitUntil(slot, true);
  if (InputArrived && backend::NowMicros() < slot) WaitUntil(std::min(keyArrived ? drawn : early, slot), false);
  machine::CheckCloseRequest();
  lastPass = backend::NowMicros();
  InputArrived = false;
  keyArrived = false;
  idlePolls = 0;
}

// Drawing is paid for at the next wait, or by itself once it adds up to a
// frame, so that long drawings (the wipe) are seen as they go. A pass's
// ordinary drawing (the counters) stays within it: one wake a pass.
void DrawingCost(uint64_t micros) {
  drawingDebt += micros;
  if (drawingDebt >= FrameMicros) WaitUntil(backend::NowMicros() + TakeDrawingDebt(), false);
}

// A speaker change comes after the drawing before it, as on the slow
// machine: the tones of a layer's glide follow its stones.
void PayDrawing() {
  if (drawingDebt) WaitUntil(backend::NowMicros() + TakeDrawingDebt(), false);
}

}  // namespace core

// ---------------------------------------------------------------- clock
namespace timing {

uint64_t NowMicros() {
  core::EnsureStarted();
  return backend::NowMicros();
}

void GetTime(DosTime& t) {
  core::Poll();
  core::PaceClockRead();
  uint64_t us = backend::TimeOfDayMicros() % (86400ull * 1000000ull);
  uint64_t cs = us / 10000;
  t.Hundredths = uint16_t(cs % 100);
  uint64_t s = cs / 100;
  t.Second = uint16_t(s % 60);
  t.Minute = uint16_t((s / 60) % 60);
  t.Hour = uint16_t(s / 3600);
}

void Delay(unsigned ms) {
  core::EnsureStarted();
  backend::Pump();
  core::WaitMicros(uint64_t(ms) * 1000, false);
}

}  // namespace timing

// -------------------------------------------------------------- speaker
namespace speaker {

static uint32_t currentDivisor = 0;

void Sound(unsigned hz) {
  core::EnsureStarted();
  core::PayDrawing();
  if (hz == 0) {
    NoSound();
    return;
  }
  uint32_t divisor = (TimerClock / hz) & 0xFFFF;
  if (divisor == 0) divisor = 0x10000;
  currentDivisor = divisor;
  backend::SpeakerChange(divisor, hz);
}

void NoSound() {
  core::EnsureStarted();
  if (currentDivisor == 0) return;
  core::PayDrawing();
  currentDivisor = 0;
  backend::SpeakerChange(0, 0);
}

}  // namespace speaker

// ---------------------------------------------------------------- mouse
namespace mouse {

bool DriverInstalled() {
  core::EnsureStarted();
  return core::MouseDriverPresent;
}

void MouseInterrupt(Registers& r) {
  core::EnsureStarted();
  switch (r.AX) {
    case 0:  // reset and detect
      if (!core::MouseDriverPresent) {
        r.AX = 0;
        return;
      }
      r.AX = 0xFFFF;
      r.BX = 2;
      core::RangeMinX = 0;
      core::RangeMaxX = 639;
      core::RangeMinY = 0;
      core::RangeMaxY = 199;
      return;
    case 3: {  // position and buttons
      int x = core::PointerX, y = core::PointerY, b = core::PointerButtons;
      core::Poll();
      if (x != core::PointerX || y != core::PointerY || b != core::PointerButtons)
        core::BusyPoll();
      else
        core::IdlePoll();
      r.BX = uint16_t(core::PointerButtons | core::TakeLatchedPresses());
      core::MouseReads++;
      r.CX = uint16_t(core::PointerX);
      r.DX = uint16_t(core::PointerY);
      return;
    }
    case 4:  // set position
      core::SetPointer(int16_t(r.CX), int16_t(r.DX));
      backend::WarpPointer(core::PointerX, core::PointerY);
      return;
    case 7:
      core::RangeMinX = int16_t(r.CX);
      core::RangeMaxX = int16_t(r.DX);
      core::SetPointer(core::PointerX, core::PointerY);
      return;
    case 8:
      core::RangeMinY = int16_t(r.CX);
      core::RangeMaxY = int16_t(r.DX);
      core::SetPointer(core::PointerX, core::PointerY);
      return;
    default:
      return;
  }
}

}  // namespace mouse

// -------------------------------------------------------------- machine
namespace machine {

static size_t maxAvailOverride = 0;
static bool maxAvailSet = false;

void SetMaxAvail(size_t bytes) {
  maxAvailOverride = bytes;
  maxAvailSet = true;
}

size_t MaxAvail() {
  if (maxAvailSet) return maxAvailOverride;
#ifdef __EMSCRIPTEN__
  // A page's memory grows up to the engine's limit.
  return emscripten_get_heap_max() - emscripten_get_heap_size();
#else
  struct sysinfo info;
  if (sysinfo(&info) == 0) {
    unsigned long long free = (unsigned long long)info.freeram * info.mem_unit;
    if (free > 0x7FFFFFFFull) free = 0x7FFFFFFFull;
    return size_t(free);
  }
  return 0x7FFFFFFF;
#endif
}

}  // namespace machine

namespace machine {

void* GetMem(size_t size) {
  void* p = nullptr;
  if (size <= MaxAvail()) p = std::malloc(size ? size : 1);
  if (!p) dosfiles::RunError(dosfiles::HeapOverflow, "Speicher anfordern", "");
  return p;
}

void FreeMem(void* p) { std::free(p); }

static uint32_t randSeed = 0;

void SetRandSeed(uint32_t seed) { randSeed = seed; }

void Randomize() {
  core::EnsureStarted();
  uint64_t us = backend::TimeOfDayMicros();
  randSeed = uint32_t(us / 10000) * 2654435761u ^ uint32_t(us);
}

unsigned Random(unsigned n) {
  if (n == 0) return 0;
  randSeed = randSeed * 134775813u + 1u;
  return unsigned((uint64_t(randSeed) * n) >> 32);
}

// Ctrl-Break.
void StartupBreakHandler() {}
static InterruptHandler breakVector = StartupBreakHandler;
static bool sigintIgnored = false;
static void (*previousSigint)(int) = SIG_DFL;

InterruptHandler GetIntVec(int number) {
  return number == 0x1B ? breakVector : nullptr;
}

void SetIntVec(int number, InterruptHandler handler) {
  if (number != 0x1B) return;
  breakVector = handler;
  bool ignore = handler != StartupBreakHandler;
  if (ignore && !sigintIgnored) {
    previousSigint = std::signal(SIGINT, SIG_IGN);
    sigintIgnored = true;
  } else if (!ignore && sigintIgnored) {
    std::signal(SIGINT, previousSigint);
    sigintIgnored = false;
  }
}

void Halt(int code) {
  core::RestoreBreakHandling();
  speaker::NoSound();
  std::fflush(stdout);
  backend::Shutdown(code);
  std::_Exit(code);
}


void HaltWithMessage(int code) {
  core::HoldCloseRequests(true);
  backend::HoldMessage();
  Halt(code);
}

bool ClosePending() { return core::CloseRequested.load(); }

void HoldCloseRequests(bool hold) { core::HoldCloseRequests(hold); }

void CheckCloseRequest() {
  if (core::CloseInterrupts()) throw CloseRequest{};
}

static bool fullscreen = false;
void PreferFullscreen() { fullscreen = true; }
bool FullscreenPreferred() { return fullscreen; }

static StateWriter stateWriter = nullptr;
void SetStateWriter(StateWriter writer) { stateWriter = writer; }
void WriteState(std::string& out) {
  if (stateWriter) stateWriter(out);
}

}  // namespace machine

namespace core {
void HoldOnScreen(bool (*over)()) {
  GraphicsMode = false;  // the message is on the text screen
  backend::ModeChanged();
  Keys.clear();
  TakeLatchedPresses();
  const uint64_t until = backend::NowMicros() + 10000000;
  for (;;) {
    backend::PresentFrame();
    uint64_t now = backend::NowMicros();
    if (now >= until || over()) break;
    backend::SleepUntil(std::min(until, now + FrameMicros), true);
    if (!Keys.empty() || (TakeLatchedPresses() & 1)) break;
  }
}

void RestoreBreakHandling() { machine::SetIntVec(0x1B, machine::StartupBreakHandler); }
}  // namespace core

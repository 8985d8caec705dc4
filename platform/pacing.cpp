// Pacing. Every screen of the game is a busy polling loop. A clock read
// is the pace maker: it waits for the next 20 ms slot of the time of day,
// so a loop makes about 50 passes a second; input ends the wait, for a
// pass at least a frame after the last one, so that what the player does
// is on the screen within a frame and the hourglass stream never steps
// faster than the frames. Key tests and mouse reads that find nothing new
// three times in a row (more than one pass of the play loop makes) wait
// 20 ms, or for input. Frames are presented at display pace whenever
// something visible changed: a pass's drawing at the start of its wait.
#include <algorithm>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/machine.h"
#include "platform/render.h"

namespace core {

bool InputArrived = false;
bool KeyArrived = false;

static uint64_t lastPresent = 0;
static uint64_t lastPass = 0;
static int idlePolls = 0;
static uint64_t drawingDebt = 0;

static void PresentIfDue() {
  uint64_t now = backend::NowMicros();
  if (ScreenDirty && now >= lastPresent + FrameMicros) {
    backend::PresentFrame();
    lastPresent = now;
  }
}

// The one wait of every backend: the backend waits for input, up to the
// time asked; a text screen's blink wakes it to be shown.
bool SleepUntil(uint64_t until, bool wakeOnInput) {
  const bool wasDirty = ScreenDirty;
  for (;;) {
    uint64_t now = backend::NowMicros();
    if (now >= until) return false;
    uint64_t left = until - now;
    if (!GraphicsMode) {
      uint64_t flip = render::MicrosToBlinkFlip(now);
      if (flip < left) left = flip + 1;
    }
    bool input = backend::WaitForInput(left);
    if (CloseInterrupts() || EndNow) return true;
    if (input && wakeOnInput) return true;
    if (ScreenDirty && !GraphicsMode && !wasDirty) return false;  // a blink to show
  }
}

// Waits until the given time, presenting frames that fall due meanwhile.
static bool WaitUntil(uint64_t until, bool wakeOnInput) {
  for (;;) {
    if (EndNow) {
      machine::CheckCloseRequest();
      return false;  // the end comes at once: the wait runs through
    }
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
    bool woke = SleepUntil(next, wakeOnInput);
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
  if (InputArrived && backend::NowMicros() < slot) WaitUntil(std::min(KeyArrived ? drawn : early, slot), false);
  machine::CheckCloseRequest();
  lastPass = backend::NowMicros();
  InputArrived = false;
  KeyArrived = false;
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

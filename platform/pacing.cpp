// Pacing. Every screen of the game is a busy polling loop. A pass of a
// loop waits for the next 20 ms slot of the time of day before its first
// read, so a loop makes about 50 passes a second and what a pass reads it
// acts on at once: the wait comes at the pass's second mouse read (the
// next pass's first), or, in a loop that reads no mouse, at its second
// clock read. Input ends the wait early: a key or a button at once, a
// pointer move for a pass a frame after the last one, so that what the
// player does is on the screen within a frame and the hourglass stream
// never steps faster than the frames. Key tests that find nothing three
// times in a row wait 20 ms, or for input. Frames are presented at display
// pace whenever something visible changed: a pass's drawing at the start
// of its wait. Drawing time and Delay keep the slow machine's schedule:
// each step's deadline follows the last one's, not the moment the step
// began, so a late wake (a busy machine) shortens the next wait and an
// effect keeps its length.
#include <algorithm>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/replay.h"

namespace core {

bool InputArrived = false;
bool KeyArrived = false;
bool ButtonArrived = false;

static uint64_t lastPresent = 0;
static uint64_t lastPass = 0;
static int idlePolls = 0;
static bool mouseReadInPass = false, clockReadInPass = false;
// The wait is a mouse read's own: a short click made during it is seen by
// the read. Any other wait reads no mouse and takes back such a click.
static bool mouseReadWaits = false;

// The slow machine's clock: when the drawing and the delays so far are
// done. An effect's steps follow each other on it, and what the machine
// lost meanwhile (a late wake, a step held up) is made up by the next
// steps, up to MaxLateMicros: a longer stall is not made up. It starts anew
// from the present with the first step after a wait of another kind (a
// clock read, a wait for input) or after more than a frame of the
// program's own work (a Delay after a long computation still waits). Its
// work is the game thread's processor time: on a busy machine a step
// preempted for longer than a frame was held up, not working.
static uint64_t scheduleAt = 0;
static bool scheduleTaken = true;
static uint64_t workSince = 0;       // at the end of the last step or wait
static uint64_t unshownDrawing = 0;  // drawing since the last wait
constexpr uint64_t MaxLateMicros = 50000;

static void Awake() { workSince = backend::WorkMicros(); }

static uint64_t Schedule() {
  uint64_t now = backend::NowMicros(), work = backend::WorkMicros();
  if (scheduleTaken || work - workSince > FrameMicros) scheduleAt = now;
  else if (scheduleAt + MaxLateMicros < now) scheduleAt = now - MaxLateMicros;
  scheduleTaken = false;
  workSince = work;
  return scheduleAt;
}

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
static bool WaitPresenting(uint64_t until, bool wakeOnInput) {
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

static bool WaitUntil(uint64_t until, bool wakeOnInput) {
  if (mouseReadWaits) return WaitPresenting(until, wakeOnInput);
  const int latched = LatchedPresses();
  struct Forget {
    int latched;
    ~Forget() { ForgetPressesSince(latched); }
  } forget{latched};
  return WaitPresenting(until, wakeOnInput);
}

// Waits for the schedule.
static void WaitForSchedule() {
  WaitUntil(scheduleAt, false);
  Awake();
}

// The drawing time not yet waited for, for a wait of another kind that
// includes it; the schedule starts anew after it.
static uint64_t TakeDrawingDebt() {
  uint64_t now = backend::NowMicros();
  uint64_t d = !scheduleTaken && scheduleAt > now ? scheduleAt - now : 0;
  scheduleTaken = true;
  unshownDrawing = 0;
  return d;
}

// A wait of its own ends a pass; it reads no mouse, so the keys held
// behind a press come through, and a wait for input ends when they do.
// Delay keeps the schedule; a wait for input does not.
void WaitMicros(uint64_t micros, bool wakeOnInput) {
  mouseReadInPass = clockReadInPass = false;
  if (ReleaseHeldKeys(true) && wakeOnInput) return;
  if (wakeOnInput) {
    WaitUntil(backend::NowMicros() + TakeDrawingDebt() + micros, true);
  } else {
    scheduleAt = Schedule() + micros;
    unshownDrawing = 0;
    WaitForSchedule();
  }
  ReleaseHeldKeys(true);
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

// A pass waits for the next slot of the time of day, so that passes fall
// just after even hundredths and the melody's steps keep their lengths.
// Input ends the wait early: a key or a button at once, a pointer move
// for a pass no sooner than a frame after the last one; never before the
// last pass's drawing is done. The keys held behind the press the last
// pass acted on come through first.
static void PassWait(bool forMouseRead) {
  ReleaseHeldKeys(false);
  uint64_t now = backend::NowMicros();
  uint64_t debt = TakeDrawingDebt();
  uint64_t tod = backend::TimeOfDayMicros() + debt;
  uint64_t drawn = now + debt;
  uint64_t slot = drawn + (PassSlotMicros - tod % PassSlotMicros);
  uint64_t early = std::max(drawn, lastPass + FrameMicros);
  {
    struct Own {
      Own(bool mouse) { mouseReadWaits = mouse; }
      ~Own() { mouseReadWaits = false; }
    } own(forMouseRead);
    if (!InputArrived) WaitUntil(slot, true);
    while (InputArrived) {
      // A key or a button that comes while a move waits for its frame
      // ends the wait too.
      const bool atOnce = KeyArrived || ButtonArrived;
      const uint64_t until = std::min(atOnce ? drawn : early, slot);
      if (backend::NowMicros() >= until || !WaitUntil(until, !atOnce)) break;
    }
  }
  if (!forMouseRead) ReleaseHeldKeys(true);
  machine::CheckCloseRequest();
  lastPass = backend::NowMicros();
  InputArrived = false;
  KeyArrived = false;
  ButtonArrived = false;
  idlePolls = 0;
  mouseReadInPass = clockReadInPass = false;
}

void PaceMouseRead() {
  if (mouseReadInPass) PassWait(true);
  mouseReadInPass = true;
}

// In a loop that reads the mouse its read paces the passes: the clock read
// after it, and the one of the first click, take the time of that pass.
void PaceClockRead() {
  if (clockReadInPass && !mouseReadInPass) PassWait(false);
  clockReadInPass = true;
}

// Drawing is paid for at the next wait, or by itself once it adds up to a
// frame, so that long drawings (the wipe) are seen as they go: a frame's
// drawing is shown even when the schedule is behind and waits no more
// (every step of the exit slide). A pass's ordinary drawing (the
// counters) stays within it: one wake a pass.
void DrawingCost(uint64_t micros) {
  replay::Drawing(micros);
  scheduleAt = Schedule() + micros;
  unshownDrawing += micros;
  if (unshownDrawing < FrameMicros) return;
  unshownDrawing = 0;
  WaitUntil(scheduleAt, false);
  if (ScreenDirty && !EndNow) {
    backend::PresentFrame();
    lastPresent = backend::NowMicros();
  }
  Awake();
}

// A speaker change comes after the drawing before it, as on the slow
// machine: the tones of a layer's glide follow its stones. Its moment is
// where the schedule stands, so that a tone keeps its length when the
// game's thread was held up on its way to it.
uint64_t PayDrawing() {
  replay::Drawing(0);
  unshownDrawing = 0;
  if (Schedule() > backend::NowMicros()) WaitForSchedule();
  return std::min(scheduleAt, backend::NowMicros());
}

// A replayed call comes at its moment: the window shows the run at its
// pace, the runner's virtual clock goes there. The drawing before it was
// paid for within that time.
void WaitForMoment(uint64_t moment) {
  EnsureStarted();
  backend::Pump();
  PresentIfDue();
  machine::CheckCloseRequest();
  if (backend::NowMicros() >= moment) return;
  TakeDrawingDebt();
  while (WaitUntil(moment, true)) machine::CheckCloseRequest();
}

}  // namespace core

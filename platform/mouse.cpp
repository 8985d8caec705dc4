// Keys and the mouse: the key buffer as the BIOS keeps it, the pointer and
// buttons as the driver keeps them, and the driver's functions.
#include "platform/mouse.h"

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/replay.h"

namespace core {

std::deque<uint8_t> Keys;
bool MouseDriverPresent = false;
int PointerX = 0, PointerY = 0, PointerButtons = 0;
int RangeMinX = 0, RangeMaxX = 639, RangeMinY = 0, RangeMaxY = 199;
uint64_t MouseReads = 0;

// What the game has seen of the buttons: the state its last mouse read
// found, and the presses since then. A press is seen by at least one
// mouse read, even when the button is up again before the game polls (a
// quick click on a modern machine), unless it was made and let go while
// the game read no mouse at all (ForgetPressesSince).
static int latchedPresses = 0;
static int seenButtons = 0;

// Keys and presses reach the game in the order they were made. The pass
// that reads a press acts on it after its key test, so a key made after
// a press no mouse read has taken yet, or after the press the pass just
// took, waits here until that pass is over.
static std::deque<uint8_t> heldKeys;
static bool pressTaken = false;

static bool ButtonChangeUnread() { return latchedPresses != 0 || PointerButtons != seenButtons; }

static void Key(uint8_t code) {
  if (pressTaken || ButtonChangeUnread() || !heldKeys.empty())
    heldKeys.push_back(code);
  else
    Keys.push_back(code);
}

int TakeLatchedPresses() {
  int p = latchedPresses;
  latchedPresses = 0;
  return p;
}

int LatchedPresses() { return latchedPresses; }
void ForgetPressesSince(int latched) { latchedPresses = latched; }

// A mouse read's buttons: held now, or pressed since the last read.
static int ReadButtons() {
  int b = PointerButtons | latchedPresses;
  pressTaken = ButtonChangeUnread();
  latchedPresses = 0;
  seenButtons = PointerButtons;
  return b;
}

bool ReleaseHeldKeys(bool evenBehindAPress) {
  if (!evenBehindAPress && ButtonChangeUnread()) return false;
  pressTaken = false;
  if (heldKeys.empty()) return false;
  Keys.insert(Keys.end(), heldKeys.begin(), heldKeys.end());
  heldKeys.clear();
  return true;
}

bool KeyMade() { return !Keys.empty() || !heldKeys.empty(); }

void ClearInput() {
  Keys.clear();
  heldKeys.clear();
  pressTaken = false;
  latchedPresses = 0;
  seenButtons = PointerButtons;
}

// Keys in a queue, an extended key (its 0 and scan code) as one.
static size_t KeysIn(const std::deque<uint8_t>& q) {
  size_t n = 0;
  for (size_t i = 0; i < q.size(); i++, n++)
    if (q[i] == 0) i++;
  return n;
}

// The keys waiting behind a press are in the buffer too.
size_t KeyRoom() {
  size_t held = KeysIn(Keys) + KeysIn(heldKeys);
  return held < KeyBufferKeys ? KeyBufferKeys - held : 0;
}

// A key or a button brings the next pass at once (a key is often followed
// by a sound, KeyArrived); pointer moves bring it a frame after the last
// pass.
void ScriptKey(uint8_t code) {
  Key(code);
  InputArrived = true;
  KeyArrived = true;
}

void PushKey(uint8_t code) {
  if (KeyRoom()) ScriptKey(code);
}

void PushExtendedKey(uint8_t scan) {
  if (!KeyRoom()) return;
  Key(0);
  Key(scan);
  InputArrived = true;
  KeyArrived = true;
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
  if (buttons != PointerButtons) InputArrived = ButtonArrived = true;
  latchedPresses |= buttons & ~PointerButtons;
  PointerButtons = buttons;
}

}  // namespace core

namespace mouse {

static bool DriverPresent() { return replay::Playing() ? replay::RecordedMouseDriver() : core::MouseDriverPresent; }

bool DriverInstalled() {
  core::EnsureStarted();
  return DriverPresent();
}

void MouseInterrupt(Registers& r) {
  core::EnsureStarted();
  switch (r.AX) {
    case 0:  // reset and detect
      if (!DriverPresent()) {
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
    case 3: {  // position and buttons, read after the pass's wait
      if (replay::Playing()) return replay::PlayMouse(r.BX, r.CX, r.DX);
      replay::Call call;
      core::Poll();
      core::PaceMouseRead();
      r.BX = uint16_t(core::ReadButtons());
      core::MouseReads++;
      r.CX = uint16_t(core::PointerX);
      r.DX = uint16_t(core::PointerY);
      replay::NoteMouse(r.BX, r.CX, r.DX);
      return;
    }
    case 4:  // set position
      core::SetPointer(int16_t(r.CX), int16_t(r.DX));
      if (!replay::Playing()) backend::WarpPointer(core::PointerX, core::PointerY);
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

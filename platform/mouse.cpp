// Keys and the mouse: the key buffer as the BIOS keeps it, the pointer and
// buttons as the driver keeps them, and the driver's functions.
#include "platform/mouse.h"

#include "platform/backend.h"
#include "platform/core.h"

namespace core {

std::deque<uint8_t> Keys;
bool MouseDriverPresent = false;
int PointerX = 0, PointerY = 0, PointerButtons = 0;
int RangeMinX = 0, RangeMaxX = 639, RangeMinY = 0, RangeMaxY = 199;
uint64_t MouseReads = 0;

// A press is seen by at least one mouse read, even when the button is up
// again before the game polls (a quick click on a modern machine).
static int latchedPresses = 0;

int TakeLatchedPresses() {
  int p = latchedPresses;
  latchedPresses = 0;
  return p;
}

size_t KeyRoom() {
  size_t held = 0;
  for (size_t i = 0; i < Keys.size(); i++, held++)
    if (Keys[i] == 0) i++;  // an extended key: its scan code follows
  return held < KeyBufferKeys ? KeyBufferKeys - held : 0;
}

// A key brings the next pass at once (a key is often followed by a
// sound, KeyArrived); pointer moves bring it a frame after the last pass.
void PushKey(uint8_t code) {
  if (!KeyRoom()) return;
  Keys.push_back(code);
  InputArrived = true;
  KeyArrived = true;
}

void PushExtendedKey(uint8_t scan) {
  if (!KeyRoom()) return;
  Keys.push_back(0);
  Keys.push_back(scan);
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
  if (buttons != PointerButtons) InputArrived = true;
  latchedPresses |= buttons & ~PointerButtons;
  PointerButtons = buttons;
}

}  // namespace core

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

// The mouse driver (interrupt 33h) functions the game uses.
#pragma once
#include <cstdint>

namespace mouse {
struct Registers {
  uint16_t AX, BX, CX, DX;
};
// Functions 0 (reset), 3 (read), 4 (set position), 7 and 8 (ranges).
void MouseInterrupt(Registers& r);
bool DriverInstalled();
}  // namespace mouse

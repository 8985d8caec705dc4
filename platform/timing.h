// The clock: GetTime, Delay and the pacing of the game's polling loops.
#pragma once
#include <cstdint>

namespace timing {
struct DosTime {
  uint16_t Hour, Minute, Second, Hundredths;
};
// The local time of day. A clock read is a polling point: a loop that
// reads it again in the same pass slot is held until the next slot.
void GetTime(DosTime& t);
void Delay(unsigned ms);
// Virtual or real microseconds since program start.
uint64_t NowMicros();
}  // namespace timing

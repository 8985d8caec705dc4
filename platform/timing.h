// The clock: GetTime, Delay and the pacing of the game's polling loops.
#pragma once
#include <cstdint>

namespace timing {
struct DosTime {
  uint16_t Hour, Minute, Second, Hundredths;
};
// The local time of day. A clock read is a polling point: a loop that
// reads no mouse and reads the clock again is held until the next pass
// slot; in a loop that reads the mouse its mouse read does that.
void GetTime(DosTime& t);
void Delay(unsigned ms);
// Virtual or real microseconds since program start.
uint64_t NowMicros();

// Whole seconds since midnight, and the seconds from one such time to a
// later one, across midnight too (the game's times wrap at 86,400).
constexpr int32_t SecondsPerDay = 86400;
inline int32_t SecondsOfDay(const DosTime& t) { return t.Hour * 3600 + t.Minute * 60 + t.Second; }
inline int32_t SecondsSince(int32_t start, int32_t now) {
  return start > now ? now + SecondsPerDay - start : now - start;
}
}  // namespace timing

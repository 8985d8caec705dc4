// The clock: the time of day with real hundredths, where every read is a
// polling point of the pacing, and Delay.
#include "platform/timing.h"

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/replay.h"

namespace timing {

uint64_t NowMicros() {
  core::EnsureStarted();
  return backend::NowMicros();
}

void GetTime(DosTime& t) {
  if (replay::Playing()) return replay::PlayClock(t);
  replay::Call call;
  core::Poll();
  core::PaceClockRead();
  uint64_t us = backend::TimeOfDayMicros() % (86400ull * 1000000ull);
  uint64_t cs = us / 10000;
  t.Hundredths = uint16_t(cs % 100);
  uint64_t s = cs / 100;
  t.Second = uint16_t(s % 60);
  t.Minute = uint16_t((s / 60) % 60);
  t.Hour = uint16_t(s / 3600);
  replay::NoteClock(t, us);
}

void Delay(unsigned ms) {
  if (replay::Playing()) return replay::PlayDelay(ms);
  replay::Call call;
  core::EnsureStarted();
  backend::Pump();
  core::WaitMicros(uint64_t(ms) * 1000, false);
  replay::NoteDelay(ms);
}

}  // namespace timing

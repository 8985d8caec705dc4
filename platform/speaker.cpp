// The speaker's front end: the timer divisor the game programs, passed to
// the backend that makes it audible.
#include "platform/speaker.h"

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/replay.h"

namespace speaker {

static uint32_t currentDivisor = 0;

void Sound(unsigned hz) {
  core::EnsureStarted();
  uint64_t at = core::PayDrawing();
  if (hz == 0) {
    NoSound();
    return;
  }
  uint32_t divisor = (TimerClock / hz) & 0xFFFF;
  if (divisor == 0) divisor = 0x10000;
  currentDivisor = divisor;
  replay::SpeakerChanged(hz);
  backend::SpeakerChange(divisor, hz, at);
}

void NoSound() {
  core::EnsureStarted();
  if (currentDivisor == 0) return;
  uint64_t at = core::PayDrawing();
  currentDivisor = 0;
  replay::SpeakerChanged(0);
  backend::SpeakerChange(0, 0, at);
}

}  // namespace speaker

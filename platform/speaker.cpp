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
  core::PayDrawing();
  if (hz == 0) {
    NoSound();
    return;
  }
  uint32_t divisor = (TimerClock / hz) & 0xFFFF;
  if (divisor == 0) divisor = 0x10000;
  currentDivisor = divisor;
  replay::SpeakerChanged(hz);
  backend::SpeakerChange(divisor, hz, core::SpeakerMoment());
}

void NoSound() {
  core::EnsureStarted();
  if (currentDivisor == 0) return;
  core::PayDrawing();
  currentDivisor = 0;
  replay::SpeakerChanged(0);
  backend::SpeakerChange(0, 0, core::SpeakerMoment());
}

}  // namespace speaker

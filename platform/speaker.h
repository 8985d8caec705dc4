// The PC speaker: Sound(hz) programs the timer with 1193182 div hz and
// the speaker plays that square wave until the next Sound or NoSound.
#pragma once
#include <cstdint>

namespace speaker {
constexpr uint32_t TimerClock = 1193182;
void Sound(unsigned hz);
void NoSound();
}  // namespace speaker

// The PC speaker's square wave, synthesised band-limited: a sum of its
// odd harmonics below the audio limit, from wave tables built once. A tone
// starts and stops with a ramp of a millisecond, so it does not click; a
// change of pitch keeps the wave's phase.
#pragma once
#include <cstdint>
#include <deque>

namespace synth {

struct Change {
  double micros;     // on the program's clock
  uint32_t divisor;  // 0 = silent
};

struct Voice {
  double sampleRate = 48000;
  double phase = 0;        // 0..1
  double frequency = 0;    // Hz, 0 = silent
  double sounding = 0;     // the frequency heard while the gain ramps (Hz)
  double gain = 0;         // 0..1, ramps towards 1 while a tone is on
  double volume = 0.2;
  double nextSampleMicros = -1;  // the program time of the next sample
  double latencyMicros = 0;
  double startLag = 0;     // how far behind the stream began, for its first tone
  double silentSince = -1e18;  // program time of the change that silenced it
  std::deque<Change> pending;
};

void Init(Voice& v, double sampleRate, double latencyMicros);
// Renders n samples whose first belongs to program time nowMicros - latency.
void Render(Voice& v, float* out, int n, double nowMicros);
// True when the voice is silent and stays so until its next change.
bool Quiet(const Voice& v);
constexpr double RampMicros = 1000;
// A silence this long may lose what the stream fell behind (a sound server's
// underrun): the next tone then comes at the latency again.
constexpr double LongSilenceMicros = 250000;
// One table's sample for a frequency: used by tests of the band limit.
double BandLimit(double frequency, double sampleRate);  // highest harmonic used

}  // namespace synth

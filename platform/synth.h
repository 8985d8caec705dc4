// The PC speaker's square wave, synthesised band-limited: a sum of its
// odd harmonics below the audio limit, from wave tables built once.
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
  double volume = 0.2;
  double nextSampleMicros = -1;  // the program time of the next sample
  double latencyMicros = 0;
  std::deque<Change> pending;
};

void Init(Voice& v, double sampleRate, double latencyMicros);
// Renders n samples whose first belongs to program time nowMicros - latency.
void Render(Voice& v, float* out, int n, double nowMicros);
// One table's sample for a frequency: used by tests of the band limit.
double BandLimit(double frequency, double sampleRate);  // highest harmonic used

}  // namespace synth

#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synth {

static const int TableSize = 2048;  // a power of two: positions wrap by a mask
// Tables with the odd harmonics 1..H for these H.
static const int Harmonics[] = {1, 3, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513};
static const int TableCount = int(sizeof Harmonics / sizeof Harmonics[0]);
static std::vector<float> Tables[TableCount];

static void BuildTables() {
  if (!Tables[0].empty()) return;
  std::vector<double> sum(TableSize, 0.0);
  int done = 0;  // harmonics summed so far (odd ones up to done)
  for (int t = 0; t < TableCount; t++) {
    for (int k = done + (done % 2 ? 2 : 1); k <= Harmonics[t]; k += 2)
      for (int i = 0; i < TableSize; i++)
        sum[size_t(i)] += std::sin(2 * M_PI * k * i / TableSize) / k;
    done = Harmonics[t];
    Tables[t].resize(TableSize);
    for (int i = 0; i < TableSize; i++) Tables[t][size_t(i)] = float(4 / M_PI * sum[size_t(i)]);
  }
}

static int TableFor(double f, double rate) {
  double limit = 0.45 * rate;  // keep clear of the Nyquist frequency
  if (f <= 0 || f >= limit) return -1;
  int best = -1;
  for (int t = 0; t < TableCount; t++)
    if (Harmonics[t] * f < limit) best = t;
  return best;
}

double BandLimit(double f, double rate) {
  int t = TableFor(f, rate);
  return t < 0 ? 0 : Harmonics[t] * f;
}

void Init(Voice& v, double sampleRate, double latencyMicros) {
  BuildTables();
  v.sampleRate = sampleRate;
  v.latencyMicros = latencyMicros;
  v.phase = 0;
  v.frequency = 0;
  v.sounding = 0;
  v.gain = 0;
  v.nextSampleMicros = -1;
  v.startLag = 0;
  v.silentSince = -1e18;
  v.pending.clear();
}

bool Quiet(const Voice& v) { return v.gain <= 0 && TableFor(v.frequency, v.sampleRate) < 0; }

void Render(Voice& v, float* out, int n, double nowMicros) {
  double step = 1e6 / v.sampleRate;
  double start = nowMicros - v.latencyMicros;
  // Sample i of the stream belongs to a fixed program time, so that the
  // samples between two changes are exactly the time between them, even on
  // a device that takes its samples a little slower or faster than the
  // clock (its sound then lags or leads a little more as time goes on).
  // Only a device that fell two seconds behind or ahead starts anew.
  // A stream that opens for a tone already made begins with that tone, so
  // the tone keeps its length; the stream then runs that much behind, and
  // makes up for it in the next silence: a later key sounds as soon as the
  // stream allows. Only that start's lag is made up, so that a device that
  // takes its samples slower than the clock keeps its own even pace.
  if (v.nextSampleMicros < 0 && !v.pending.empty() && v.pending.front().micros < start) {
    v.nextSampleMicros = v.pending.front().micros;
    v.startLag = start - v.nextSampleMicros;
  }
  if (v.nextSampleMicros < 0 || std::fabs(start - v.nextSampleMicros) > 2000000) {
    v.nextSampleMicros = start;
    v.startLag = 0;
  }
  // A stream that fell behind for another reason (the server ran dry and
  // played silence of its own) keeps the spacing of short gaps, and makes up
  // the lag in a long silence, where a few milliseconds are not heard.
  if (v.gain <= 0 && TableFor(v.frequency, v.sampleRate) < 0) {
    // Never past a change waiting: a tone keeps its whole length.
    double to = v.pending.empty() ? start : std::min(start, v.pending.front().micros);
    double behind = to - v.nextSampleMicros;
    bool longSilence = v.nextSampleMicros - v.silentSince >= LongSilenceMicros;
    double skip = std::min(longSilence ? behind : v.startLag, behind);
    if (skip > 0) {
      v.nextSampleMicros += skip;
      v.startLag = std::max(0.0, v.startLag - skip);
    }
  }
  const double ramp = step / RampMicros;
  int i = 0;
  while (i < n) {
    // The samples up to the next change share one target.
    int end = n;
    if (!v.pending.empty()) {
      double due = (v.pending.front().micros - v.nextSampleMicros) / step;
      if (due <= i) {
        uint32_t d = v.pending.front().divisor;
        double f = d ? 1193182.0 / d : 0;
        if (TableFor(f, v.sampleRate) < 0 && TableFor(v.frequency, v.sampleRate) >= 0)
          v.silentSince = v.pending.front().micros;
        v.frequency = f;
        v.pending.pop_front();
        continue;
      }
      if (due < n) end = int(std::ceil(due));
    }
    bool on = TableFor(v.frequency, v.sampleRate) >= 0;
    if (on) v.sounding = v.frequency;  // a new pitch at once, in phase
    int table = TableFor(v.sounding, v.sampleRate);
    if (table < 0 || (!on && v.gain <= 0)) {
      v.gain = 0;
      std::fill(out + i, out + end, 0.0f);
      i = end;
      continue;
    }
    const float* w = Tables[table].data();
    double advance = v.sounding / v.sampleRate;
    for (; i < end; i++) {
      if (on) {
        if (v.gain < 1) v.gain = std::min(1.0, v.gain + ramp);
      } else if ((v.gain -= ramp) <= 0) {
        v.gain = 0;
        std::fill(out + i, out + end, 0.0f);
        i = end;
        break;
      }
      double pos = v.phase * TableSize;
      int a = int(pos);
      float frac = float(pos - a);
      out[i] = (w[a & (TableSize - 1)] * (1 - frac) + w[(a + 1) & (TableSize - 1)] * frac) * float(v.volume * v.gain);
      v.phase += advance;
      if (v.phase >= 1) v.phase -= std::floor(v.phase);
    }
  }
  v.nextSampleMicros += n * step;
}

}  // namespace synth

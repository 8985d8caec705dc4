// The speaker's band-limited square wave.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/speaker.h"
#include "platform/synth.h"

namespace {

std::vector<float> Play(std::vector<synth::Change> changes, double seconds) {
  synth::Voice v;
  synth::Init(v, 48000, 10000);
  for (auto c : changes) v.pending.push_back(c);
  std::vector<float> out(size_t(seconds * 48000));
  // Sample i belongs to program time i / 48000 s.
  for (size_t i = 0; i < out.size(); i += 256) {
    int n = int(std::min<size_t>(256, out.size() - i));
    synth::Render(v, out.data() + i, n, 10000 + double(i) * 1e6 / 48000);
  }
  return out;
}

int ZeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; i++)
    if ((s[i - 1] < 0) != (s[i] < 0)) n++;
  return n;
}

double Energy(const std::vector<float>& s, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to; i++) e += double(s[i]) * s[i];
  return e;
}

// Sound(hz) programs the timer with 1193182 div hz: the quotient cut off,
// not rounded, in 16 bits (worked out by hand).
TEST(Speaker, TheTimerDivisorIsTheQuotientCutOff) {
  const struct {
    unsigned hz;
    uint32_t divisor;
  } cases[] = {
      {440, 2711},    // 2711.8: A, the check tone
      {587, 2032},    // 2032.7: melody 1's first note
      {745, 1601},    // 1601.6: a layer change's first tone
      {513, 2325},    // 2325.9: the mine-hit sweep's first tone
      {24464, 48},    // 48.8: and its last
      {20, 59659},    // 59659.1: the goodbye line's ticks
      {1000, 1193},   // 1193.2
  };
  for (const auto& c : cases) {
    speaker::Sound(c.hz);
    ASSERT_FALSE(headless::SpeakerLog().empty());
    EXPECT_EQ(headless::SpeakerLog().back().divisor, c.divisor) << c.hz << " Hz";
    EXPECT_EQ(headless::SpeakerLog().back().hz, c.hz);
  }
  speaker::NoSound();
  EXPECT_EQ(headless::SpeakerLog().back().divisor, 0u);
}

TEST(Speaker, A440HeldForASecondIsA440HzSquareWaveAndSilenceAfter) {
  uint32_t divisor = 1193182 / 440;
  auto s = Play({{0, divisor}, {1000000, 0}}, 1.5);
  double f = 1193182.0 / divisor;
  EXPECT_NEAR(ZeroCrossings(s, 0, 48000), 2 * f, 3);
  EXPECT_EQ(Energy(s, 48000 + 60, s.size()), 0.0);  // after the millisecond of the stop's ramp
  // A square wave: most samples sit near its two levels.
  int flat = 0;
  for (size_t i = 0; i < 48000; i++) flat += std::fabs(std::fabs(s[i]) - 0.2) < 0.05;
  EXPECT_GT(flat, 40000);
}

TEST(Speaker, AChangeTakesEffectAtTheMomentItWasMade) {
  uint32_t d = 1193182 / 1000;
  auto s = Play({{100000, d}, {101000, 0}, {250000, d}, {300000, 0}}, 0.4);
  auto firstSound = [&](size_t from) {
    for (size_t i = from; i < s.size(); i++)
      if (s[i] != 0) return i;
    return s.size();
  };
  size_t on1 = firstSound(0);
  EXPECT_NEAR(double(on1), 4800, 240);  // within 5 ms
  EXPECT_GT(Energy(s, on1, on1 + 40), 0);
  EXPECT_EQ(Energy(s, 4800 + 110, 12000), 0.0);  // the 1 ms blip and its ramp are over
  size_t on2 = firstSound(12000);
  EXPECT_NEAR(double(on2), 12000, 240);
}

// A tone begins and ends without a jump (a click) but with a ramp of a
// millisecond; a pitch change keeps the level; a 1 ms blip is still heard.
TEST(Speaker, StartsAndStopsRampWithoutAClick) {
  uint32_t a = 1193182 / 440, b = 1193182 / 660;
  auto s = Play({{100000, a}, {200000, b}, {300000, 0}, {400000, a}, {401000, 0}}, 0.5);
  auto peak = [&](size_t from, size_t to) {
    double m = 0;
    for (size_t i = from; i < to; i++) m = std::max(m, double(std::fabs(s[i])));
    return m;
  };
  // Over the millisecond after a start or a stop the level rises or falls
  // linearly: a third of the energy of that millisecond at full level, where
  // a hard start would give all of it and a hard stop none.
  const double full = 0.2 * 0.2 * 48;
  EXPECT_LT(peak(4800, 4810), 0.05);  // the first samples are quiet
  EXPECT_GT(Energy(s, 4800, 4848), 0.2 * full);
  EXPECT_LT(Energy(s, 4800, 4848), 0.5 * full);
  EXPECT_NEAR(peak(4900, 9000), 0.2, 0.05);  // then the full level
  EXPECT_NEAR(peak(9600, 9700), 0.2, 0.05);  // the pitch change keeps the level
  EXPECT_NEAR(peak(9700, 9800), 0.2, 0.05);
  EXPECT_GT(Energy(s, 14400, 14448), 0.2 * full);
  EXPECT_LT(Energy(s, 14400, 14448), 0.5 * full);
  EXPECT_EQ(Energy(s, 14400 + 60, 19200), 0.0);
  // The blip at 400 ms: 1 ms on, then its ramp down.
  double blip = Energy(s, 19200, 19400);
  EXPECT_GT(blip, 0.4 * full);
  EXPECT_EQ(Energy(s, 19200 + 110, s.size()), 0.0);
}

TEST(Speaker, TwentyKilohertzLeavesNothingBelowTenKilohertz) {
  uint32_t d = 1193182 / 20000;
  auto s = Play({{0, d}}, 0.2);
  const int n = 4096;
  double total = 0, low = 0;
  for (int k = 1; k < n / 2; k++) {
    std::complex<double> acc = 0;
    for (int i = 0; i < n; i++) {
      double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
      acc += std::polar(double(s[size_t(1000 + i)]) * w, -2 * M_PI * k * i / n);
    }
    double p = std::norm(acc);
    total += p;
    if (k * 48000.0 / n < 10000) low += p;
  }
  EXPECT_GT(total, 0);
  EXPECT_LT(low / total, 1e-3);
}

TEST(Speaker, TonesAboveTheAudioLimitAreSilent) {
  EXPECT_EQ(synth::BandLimit(24464, 48000), 0);
  EXPECT_GT(synth::BandLimit(513, 48000), 15000);
  EXPECT_LT(synth::BandLimit(513, 48000), 21600);
}

}  // namespace

namespace {

size_t FirstSound(const std::vector<float>& s, size_t from) {
  for (size_t i = from; i < s.size(); i++)
    if (s[i] != 0) return i;
  return s.size();
}
size_t FirstSilence(const std::vector<float>& s, size_t from) {
  for (size_t i = from; i < s.size(); i++)
    if (s[i] == 0) return i;
  return s.size();
}

// A stream whose first callback comes 30 ms after the first tone was made
// (it opened for that tone), rendered in 5 ms buffers whose clock advances
// by clockPerBuffer (5 ms for a device at the clock's pace, more for one
// that takes its samples slower).
std::vector<float> LateStream(std::vector<synth::Change> changes, double seconds, double clockPerBuffer) {
  synth::Voice v;
  synth::Init(v, 48000, 7000);
  for (auto c : changes) v.pending.push_back(c);
  std::vector<float> out(size_t(seconds * 48000));
  double now = 30000 + 7000;
  for (size_t i = 0; i < out.size(); i += 240, now += clockPerBuffer)
    synth::Render(v, out.data() + i, int(std::min<size_t>(240, out.size() - i)), now);
  return out;
}

// Ticks of 50 ms every 100 ms, as the goodbye line's.
std::vector<synth::Change> Ticks(int count, uint32_t divisor) {
  std::vector<synth::Change> ticks;
  for (int i = 0; i < count; i++) {
    ticks.push_back({100000.0 * i, divisor});
    ticks.push_back({100000.0 * i + 50000, 0});
  }
  return ticks;
}

// The first sample of every sound after silence.
std::vector<size_t> SoundStarts(const std::vector<float>& s) {
  std::vector<size_t> starts;
  for (size_t i = FirstSound(s, 0); i < s.size(); i = FirstSound(s, FirstSilence(s, i))) starts.push_back(i);
  return starts;
}

// A stream at the clock's pace in 5 ms buffers whose server ran dry once:
// from the moment stallAt on it plays stallMicros of its own silence, so
// every later buffer is taken that much later. heardAt[k] is the program
// time sample k is heard (a latency of 7 ms, the samples of a buffer spread
// over its 5 ms).
struct StalledStream {
  std::vector<float> samples;
  std::vector<double> heardAt;
};

StalledStream Stalled(std::vector<synth::Change> changes, double seconds, double stallAt, double stallMicros) {
  synth::Voice v;
  synth::Init(v, 48000, 7000);
  for (auto c : changes) v.pending.push_back(c);
  StalledStream s;
  s.samples.resize(size_t(seconds * 48000));
  s.heardAt.resize(s.samples.size());
  double now = 7000;
  for (size_t i = 0; i < s.samples.size(); i += 240, now += 5000) {
    if (now - 7000 >= stallAt && stallMicros > 0) {
      now += stallMicros;
      stallMicros = 0;
    }
    int n = int(std::min<size_t>(240, s.samples.size() - i));
    synth::Render(v, s.samples.data() + i, n, now);
    for (int k = 0; k < n; k++) s.heardAt[i + size_t(k)] = now - 7000 + k * 1e6 / 48000;
  }
  return s;
}

}  // namespace

TEST(Speaker, AServerThatRanDryCostsItsLagOnlyUntilTheNextLongSilence) {
  uint32_t d = 1193182 / 500;
  // Four ticks with a 40 ms stall in the second, then after a long silence
  // a key's tone at 1 s.
  auto changes = Ticks(4, d);
  changes.push_back({1000000, d});
  changes.push_back({1050000, 0});
  auto s = Stalled(changes, 1.2, 120000, 40000);
  auto starts = SoundStarts(s.samples);
  ASSERT_EQ(starts.size(), 5u);
  // The short gaps keep their length: the ticks after the stall come 40 ms
  // late, but still 100 ms apart.
  EXPECT_NEAR(s.heardAt[starts[1]], 100000, 1000);
  for (size_t i = 2; i < 4; i++) {
    EXPECT_NEAR(s.heardAt[starts[i]], 100000.0 * double(i) + 40000, 1000) << i;
    EXPECT_NEAR(double(starts[i] - starts[i - 1]), 4800, 48) << i;
  }
  // The long silence made up the 40 ms: the key is heard at its moment.
  EXPECT_NEAR(s.heardAt[starts[4]], 1000000, 1000);
  EXPECT_NEAR(double(FirstSilence(s.samples, starts[4]) - starts[4]), 50 * 48 + 48, 60);  // its whole length
}

TEST(Speaker, AStreamOpenedLateKeepsItsFirstToneAndCatchesUpInTheSilence) {
  uint32_t d = 1193182 / 1000;
  // A 1 ms blip made at 0, a tone at 200 ms (a key while the stream is open).
  auto s = LateStream({{0, d}, {1000, 0}, {200000, d}, {250000, 0}}, 0.4, 5000);
  size_t blip = FirstSound(s, 0);
  EXPECT_LE(blip, 1u);  // the blip begins the stream (its wave starts at 0)
  EXPECT_NEAR(double(FirstSilence(s, blip)), 48 + 48, 20);  // a millisecond and its stop's ramp
  // The 30 ms the stream began behind are made up: the key's tone sounds
  // at its own moment, not 30 ms late. The stream's sample k is heard at
  // program time 30 ms + k / 48 ms (its buffers come at the clock's pace
  // from 30 ms on), so the tone made at 200 ms is sample (200 - 30) * 48.
  size_t key = FirstSound(s, 500);
  EXPECT_NEAR(double(key), (200 - 30) * 48, 48);
  EXPECT_NEAR(double(FirstSilence(s, key) - key), 50 * 48 + 48, 60);  // its whole length
}

TEST(Speaker, ADeviceSlowerThanTheClockKeepsTheTonesEvenlySpaced) {
  uint32_t d = 1193182 / 20;
  // Ticks of 50 ms every 100 ms, on a device whose buffers come 10 % slower
  // than the clock: only the start's lag is made up, the ticks stay even.
  auto starts = SoundStarts(LateStream(Ticks(8, d), 1.0, 5500));
  ASSERT_EQ(starts.size(), 8u);
  for (size_t i = 2; i < starts.size(); i++) EXPECT_NEAR(double(starts[i] - starts[i - 1]), 4800, 48) << i;
}

// The speaker through the window backend's real audio path, recorded by
// SDL's disk audio driver: A440 held for a second is a 440 Hz square wave,
// silence after NoSound, changes take effect when they are made, and a
// 20 kHz tone leaves nothing below 10 kHz. The stream closes after two
// seconds of silence and opens again in time: a 1 ms blip is recorded, and
// the goodbye line's 15 ticks of 50 ms keep their 100 ms pitch.
//   speaker_disk_check FILE   (run with SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=FILE)
#include <cmath>
#include <complex>
#include <cstdio>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/audio.h"
#include "platform/speaker.h"
#include "platform/synth.h"
#include "platform/timing.h"

static int failures = 0;

static std::vector<float> Samples(const char* file) {
  std::vector<float> s;
  FILE* f = std::fopen(file, "rb");
  if (!f) return s;
  float buf[4096];
  size_t n;
  while ((n = std::fread(buf, sizeof(float), 4096, f)) > 0) s.insert(s.end(), buf, buf + n);
  std::fclose(f);
  return s;
}

// The stretches of sound: (first sample, length) each, a stretch ending at
// 200 silent samples.
static std::vector<std::pair<size_t, size_t>> Stretches(const std::vector<float>& s) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == 0) i++;
    if (i >= s.size()) break;
    size_t start = i, last = i;
    for (size_t zeros = 0; i < s.size() && zeros < 200; i++) {
      if (s[i] != 0) last = i, zeros = 0;
      else zeros++;
    }
    out.push_back({start, last - start + 1});
  }
  return out;
}
static void Check(bool ok, const char* what, double value) {
  std::printf("%s %s: %.3f\n", ok ? "ok  " : "FAIL", what, value);
  if (!ok) failures++;
}

// The moment of the change just made, where the program's schedule
// stood: the samples that follow it stand for the program's time from
// there on. A wait on a busy machine may end late, so the sound is
// compared with these moments, never with the waits asked for.
static double Made() { return double(audio::LastChangeMicros()); }

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const double rate = 48000, ramp = synth::RampMicros / 1000;  // ms
  timing::Delay(300);  // the audio device runs
  speaker::Sound(440);
  double a440On = Made();
  timing::Delay(1000);
  speaker::NoSound();
  double a440Off = Made();
  timing::Delay(400);
  speaker::Sound(20000);
  double highOn = Made();
  timing::Delay(500);
  speaker::NoSound();
  double quietFrom = Made();
  // The stream stays open through a short silence and closes after two
  // seconds of it (the audio thread may come later than that on a busy
  // machine, never sooner).
  while (double(backend::NowMicros()) < quietFrom + 1500000) timing::Delay(10);
  Check(audio::StreamOpen(), "the stream still open after 1.5 s of silence", 0);
  while (audio::StreamOpen() && double(backend::NowMicros()) < quietFrom + 10000000) timing::Delay(10);
  double closedAfter = (double(backend::NowMicros()) - quietFrom) / 1000;
  Check(!audio::StreamOpen() && closedAfter >= 2000, "the stream closed after two seconds of silence, ms", closedAfter);
  std::vector<float> s = Samples(argv[1]);  // complete: the device is closed
  size_t on = 0;
  while (on < s.size() && s[on] == 0) on++;
  size_t off = on;
  // The tone ends where a long stretch of silence begins.
  for (size_t i = on, zeros = 0; i < s.size(); i++) {
    zeros = s[i] == 0 ? zeros + 1 : 0;
    if (zeros == 200) {
      off = i - 199;
      break;
    }
  }
  Check(on < s.size(), "a tone was recorded at sample", double(on));
  // The stream opened for the tone begins with it; the tone lasts as long
  // as the program held it, and its stop's ramp.
  double held = (off - on) / rate * 1000, madeHeld = (a440Off - a440On) / 1000;
  Check(std::fabs(held - madeHeld - ramp) <= 1, "A440 held as long as the program held it, difference ms",
        held - madeHeld - ramp);
  int crossings = 0;
  for (size_t i = on + 1; i < on + 48000 && i < off; i++) crossings += (s[i - 1] < 0) != (s[i] < 0);
  double hz = crossings / 2.0 / ((std::min(off, on + 48000) - on) / 48000.0);
  Check(std::fabs(hz - 440) < 2, "frequency Hz", hz);
  // Silence after NoSound until the next tone, the 20 kHz one: no longer
  // than the program was silent (a stream that fell behind may make up its
  // lag in a silence, so it may be shorter).
  size_t hi = off;
  while (hi < s.size() && s[hi] == 0) hi++;
  double silent = (hi - off) / rate * 1000, madeSilent = (highOn - a440Off) / 1000 - ramp;
  Check(silent <= madeSilent + 1, "silence after NoSound until the next tone, ms", silent);
  int highCrossings = 0;
  for (size_t i = hi + 101; i <= hi + 580 && i < s.size(); i++) highCrossings += (s[i - 1] < 0) != (s[i] < 0);
  double highHz = highCrossings / 2.0 / (480 / rate), madeHigh = speaker::TimerClock / double(speaker::TimerClock / 20000);
  Check(std::fabs(highHz - madeHigh) < 250, "the next tone is the 20 kHz one, Hz", highHz);
  const int N = 4096;
  Check(hi + N + 1000 < s.size(), "the 20 kHz tone was recorded at sample", double(hi));
  if (hi + N + 1000 < s.size()) {
    double total = 0, low = 0;
    for (int k = 1; k < N / 2; k++) {
      std::complex<double> acc = 0;
      for (int i = 0; i < N; i++) {
        double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (N - 1));
        acc += std::polar(double(s[hi + 1000 + size_t(i)]) * w, -2 * M_PI * k * i / N);
      }
      total += std::norm(acc);
      if (k * 48000.0 / N < 10000) low += std::norm(acc);
    }
    Check(total > 0 && low / total < 1e-3, "share of the 20 kHz tone's energy below 10 kHz", total > 0 ? low / total : 1);
  }
  // The stream opens again for a blip, then the goodbye line's ticks.
  speaker::Sound(1000);
  double blipOn = Made();
  timing::Delay(1);
  speaker::NoSound();
  double blipMs = (Made() - blipOn) / 1000;
  timing::Delay(100);
  std::vector<std::pair<double, double>> made;  // each tick's start and length
  for (int i = 0; i < 15; i++) {
    speaker::Sound(20);
    double tickOn = Made();
    timing::Delay(50);
    speaker::NoSound();
    made.push_back({tickOn, Made() - tickOn});
    timing::Delay(50);
  }
  timing::Delay(300);
  backend::Shutdown(0);
  auto again = Stretches(Samples(argv[1]));  // the file begins anew with the stream
  Check(again.size() == 16, "stretches after the stream opened again (a blip and 15 ticks)", double(again.size()));
  if (again.size() == 16) {
    double blip = again[0].second / rate * 1000;
    Check(std::fabs(blip - blipMs - ramp) <= 1, "the blip as long as the program held it, difference ms",
          blip - blipMs - ramp);
    double worst = 0;
    for (size_t i = 1; i < 16; i++) {
      worst = std::max(worst, std::fabs(again[i].second / rate * 1000 - made[i - 1].second / 1000 - ramp));
      if (i > 1)
        worst = std::max(worst, std::fabs((again[i].first - again[i - 1].first) / rate * 1000 -
                                          (made[i - 1].first - made[i - 2].first) / 1000));
    }
    Check(worst <= 1, "the ticks' lengths and pitch, worst difference ms", worst);
  }
  return failures ? 1 : 0;
}

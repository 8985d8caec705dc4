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

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  timing::Delay(300);  // the audio device runs
  speaker::Sound(440);
  timing::Delay(1000);
  speaker::NoSound();
  timing::Delay(400);
  speaker::Sound(20000);
  timing::Delay(500);
  speaker::NoSound();
  timing::Delay(300);
  timing::Delay(2600);
  Check(!audio::StreamOpen(), "the stream closed after two seconds of silence", 0);
  std::vector<float> s = Samples(argv[1]);  // complete: the device is closed
  // The stream's samples stand for fixed moments of the program's time.
  const double rate = 48000;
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
  double held = (off - on) / rate * 1000;
  Check(std::fabs(held - 1000) <= 5, "A440 held for 1000 ms, measured ms", held);
  int crossings = 0;
  for (size_t i = on + 1; i < on + 48000 && i < off; i++) crossings += (s[i - 1] < 0) != (s[i] < 0);
  double hz = crossings / 2.0 / ((std::min(off, on + 48000) - on) / 48000.0);
  Check(std::fabs(hz - 440) < 2, "frequency Hz", hz);
  double after = 0;
  for (size_t i = off; i < off + size_t(0.3 * rate) && i < s.size(); i++) after += std::fabs(s[i]);
  Check(after == 0, "silence after NoSound, sum", after);
  // The 20 kHz tone.
  size_t hi = off + size_t(0.2 * rate);
  while (hi < s.size() && s[hi] == 0) hi++;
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
  double blipOn = double(backend::NowMicros());
  timing::Delay(1);
  speaker::NoSound();
  double blipMs = (double(backend::NowMicros()) - blipOn) / 1000;  // a wake may end late
  timing::Delay(100);
  // When each tick really began and ended: a wait on a busy machine may
  // end a little late, and the sound must follow the program, not the plan.
  std::vector<std::pair<double, double>> made;
  for (int i = 0; i < 15; i++) {
    speaker::Sound(20);
    double on = double(backend::NowMicros());
    timing::Delay(50);
    speaker::NoSound();
    made.push_back({on, double(backend::NowMicros()) - on});
    timing::Delay(50);
  }
  timing::Delay(300);
  backend::Shutdown(0);
  auto again = Stretches(Samples(argv[1]));  // the file begins anew with the stream
  Check(again.size() == 16, "stretches after the stream opened again (a blip and 15 ticks)", double(again.size()));
  if (again.size() == 16) {
    Check(again[0].second >= 48 && again[0].second <= 48 * (blipMs + 2), "the 1 ms blip's samples",
          double(again[0].second));
    double worst = 0;
    for (size_t i = 1; i < 16; i++) {
      worst = std::max(worst, std::fabs(again[i].second / rate * 1000 - made[i - 1].second / 1000));
      if (i > 1)
        worst = std::max(worst, std::fabs((again[i].first - again[i - 1].first) / rate * 1000 -
                                          (made[i - 1].first - made[i - 2].first) / 1000));
    }
    Check(worst <= 2, "the ticks' lengths and pitch, worst difference ms", worst);
  }
  return failures ? 1 : 0;
}

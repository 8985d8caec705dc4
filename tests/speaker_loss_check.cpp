// The speaker when its sound server goes away and comes back, through the
// window backend's real audio path recorded by SDL's disk audio driver: a
// run of 30 tones of 100 ms, the server away for 0.6 s from the sixth on.
// The stream opens again within a second of the server's return, with the
// tone that sounds at that moment (none of those made while it was away),
// and the tones after it keep their places and lengths.
//   speaker_loss_check FILE   (run with SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=FILE)
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/audio.h"
#include "platform/speaker.h"
#include "platform/timing.h"

static int failures = 0;

static void Check(bool ok, const char* what, double value) {
  std::printf("%s %s: %.3f\n", ok ? "ok  " : "FAIL", what, value);
  if (!ok) failures++;
}

struct Run {
  double start, length;  // samples
  int periods;
  double Hz() const { return periods * 48000 / length; }
};

// Runs of one frequency, from the upward zero crossings; the periods that
// straddle a change of pitch are left out.
static std::vector<Run> Runs(const std::vector<float>& s) {
  std::vector<Run> runs;
  double last = -1;
  for (size_t i = 1; i < s.size(); i++) {
    if (!(s[i - 1] < 0 && s[i] >= 0)) continue;
    double t = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
    if (last >= 0 && t - last < 480) {
      double hz = 48000 / (t - last);
      Run* r = runs.empty() ? nullptr : &runs.back();
      if (r && std::fabs(hz - r->Hz()) / hz < 0.015 && last - (r->start + r->length) < 2) {
        r->length = t - r->start;
        r->periods++;
      } else {
        if (r && r->length < 96) runs.pop_back();  // under 2 ms: a change's period
        runs.push_back({last, t - last, 1});
      }
    }
    last = t;
  }
  if (!runs.empty() && runs.back().length < 96) runs.pop_back();
  return runs;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int Tones = 30;
  auto hz = [](int k) { return 300 + 50 * k; };
  timing::Delay(200);
  // The moments the program made each change, which its samples stand
  // for: on a busy machine a wait ends late, and the clock read after a
  // change may come some ms after it.
  auto Made = [] { return double(audio::LastChangeMicros()) / 1000; };
  std::vector<double> made;  // program time each tone began, ms
  double back = 0;           // when the server came back
  for (int k = 0; k < Tones; k++) {
    speaker::Sound(unsigned(hz(k)));
    made.push_back(Made());
    if (k == 5) {
      back = double(backend::NowMicros()) / 1000 + 600;
      audio::LoseDeviceForTest(600000);
    }
    timing::Delay(100);
  }
  speaker::NoSound();
  made.push_back(Made());
  timing::Delay(300);
  backend::Shutdown(0);

  // The file begins anew with the stream that opened after the loss.
  std::vector<float> s;
  if (FILE* f = std::fopen(argv[1], "rb")) {
    float buf[4096];
    size_t n;
    while ((n = std::fread(buf, sizeof(float), 4096, f)) > 0) s.insert(s.end(), buf, buf + n);
    std::fclose(f);
  }
  std::vector<Run> runs = Runs(s);
  std::vector<int> index;  // which tone each run is
  for (const Run& r : runs) {
    int k = int(std::lround((r.Hz() - 300) / 50));
    index.push_back(k >= 0 && k < Tones && std::fabs(r.Hz() - hz(k)) / hz(k) < 0.01 ? k : -1);
  }
  bool inOrder = !runs.empty();
  for (size_t i = 0; i < runs.size(); i++)
    inOrder = inOrder && index[i] >= 0 && (i == 0 || index[i] == index[i - 1] + 1);
  Check(inOrder && index.back() == Tones - 1, "the tones after the return in order up to the last, runs",
        double(runs.size()));
  if (!inOrder) {
    for (size_t i = 0; i < runs.size() && i < 40; i++)
      std::printf("  run at %.0f: %.1f Hz for %.1f ms\n", runs[i].start, runs[i].Hz(), runs[i].length / 48);
    return 1;
  }
  int first = index[0];
  // The first tone heard was still sounding when the server came back (not
  // one from before: nothing made while it was away is played late), and it
  // began no more than a second after that.
  Check(made[size_t(first) + 1] > back, "the first tone heard sounded after the return, ms after it",
        made[size_t(first) + 1] - back);
  Check(made[size_t(first)] <= back + 1000, "the stream opened within a second of the return, tone began ms after it",
        made[size_t(first)] - back);
  // The first tone is heard from the moment the stream opened, so its end
  // tells when that was.
  double opened = made[size_t(first) + 1] - runs[0].length / 48;
  Check(opened >= back - 2 && opened <= back + 1000, "the stream opened ms after the return", opened - back);
  double worst = 0;
  for (size_t i = 1; i < runs.size(); i++) {
    int k = index[i];
    double length = runs[i].length / 48, wanted = made[size_t(k) + 1] - made[size_t(k)];
    worst = std::max(worst, std::fabs(length - wanted));
    if (i > 1) {
      double gap = (runs[i].start - runs[i - 1].start) / 48, wantedGap = made[size_t(k)] - made[size_t(k) - 1];
      worst = std::max(worst, std::fabs(gap - wantedGap));
    }
  }
  Check(worst <= 2, "the tones after it: their lengths and places, worst difference ms", worst);
  return failures ? 1 : 0;
}

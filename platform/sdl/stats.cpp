#include "platform/sdl/stats.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/core.h"

namespace stats {

static struct {
  const char* file = nullptr;
  uint64_t launchedNs = 0, firstFrameSinceLaunch = 0;
  uint64_t frames = 0, firstFrame = 0, moves = 0, moveDelaySum = 0, moveDelayMax = 0, presentSum = 0;
  uint64_t pendingMove = 0;  // time of the oldest move not yet shown
  uint64_t readsAtMove = 0;
} Stat;

void Start() {
  Stat.file = std::getenv("TIEFGRAB_STATS");
  if (const char* l = std::getenv("TIEFGRAB_LAUNCHED_NS")) Stat.launchedNs = std::strtoull(l, nullptr, 10);
}

bool Enabled() { return Stat.file != nullptr; }

void PointerMoved(uint64_t now) {
  if (Stat.file && !Stat.pendingMove) {
    Stat.pendingMove = now;
    Stat.readsAtMove = core::MouseReads;
  }
}

void FramePresented(uint64_t begin, uint64_t end) {
  if (!Stat.file) return;
  if (!Stat.frames) {
    Stat.firstFrame = end;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ns = uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
    if (Stat.launchedNs && ns > Stat.launchedNs) Stat.firstFrameSinceLaunch = (ns - Stat.launchedNs) / 1000;
  }
  Stat.frames++;
  Stat.presentSum += end - begin;
  // A move is shown by the first frame after a mouse read that took it;
  // moves made while no screen reads the mouse are not counted.
  if (Stat.pendingMove && core::MouseReads > Stat.readsAtMove) {
    uint64_t d = end - Stat.pendingMove;
    if (d < 100000) {
      Stat.moves++;
      Stat.moveDelaySum += d;
      if (d > Stat.moveDelayMax) Stat.moveDelayMax = d;
    }
    Stat.pendingMove = 0;
  }
}

void Write() {
  if (!Stat.file) return;
  FILE* f = std::fopen(Stat.file, "w");
  if (!f) return;
  std::fprintf(f, "frames %llu\nfirst_frame_us %llu\nmoves %llu\nmove_delay_mean_us %llu\nmove_delay_max_us %llu\n"
               "present_mean_us %llu\nfirst_frame_since_launch_us %llu\n",
               (unsigned long long)Stat.frames, (unsigned long long)Stat.firstFrame, (unsigned long long)Stat.moves,
               (unsigned long long)(Stat.moves ? Stat.moveDelaySum / Stat.moves : 0),
               (unsigned long long)Stat.moveDelayMax,
               (unsigned long long)(Stat.frames ? Stat.presentSum / Stat.frames : 0),
               (unsigned long long)Stat.firstFrameSinceLaunch);
  std::fclose(f);
}

}  // namespace stats

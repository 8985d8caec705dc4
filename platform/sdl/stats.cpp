/*
 * Collects timings while the program runs and writes them as lines of text, a name followed by its
 * values, when Write is called. Start must come first: it sets the file name that switches the
 * timing recorders on, and until then they drop what they are given. The presenter's name and the
 * audio driver and buffer are stored regardless. Everything gathers in one static struct, where
 * two mutexes guard the fields that the audio thread fills.
 */
#include "platform/sdl/stats.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.h"
#include "platform/replay.h"

namespace stats {

static struct {
  const char* file = nullptr;
  uint64_t launchedNs = 0, firstFrameSinceLaunch = 0;
  uint64_t frames = 0, firstFrame = 0, moves = 0, moveDelaySum = 0, moveDelayMax = 0, presentSum = 0;
  // Zero means that no move is waiting.
  uint64_t pendingMove = 0;  // time of the oldest move not yet shown
  uint64_t readsAtMove = 0;
  std::vector<uint64_t> keys, tones, closes, streams;  // monotonic ns
  std::vector<std::pair<uint64_t, unsigned>> speaker;  // every change: monotonic ns, Hz
  std::string audioDriver = "none";
  int audioBuffer = 0;
  const char* presenter = "none";
} Stat;

// A full list drops later moments and keeps the earliest, so memory stays bounded in a long run.
constexpr size_t MomentsKept = 4096;

static uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

static std::mutex StreamLock;  // the streams are opened on the audio thread

static void Keep(std::vector<uint64_t>& list) {
  if (Stat.file && list.size() < MomentsKept) list.push_back(MonotonicNs());
}

void KeyArrived() { Keep(Stat.keys); }
void ToneStarted() { Keep(Stat.tones); }
void CloseArrived() { Keep(Stat.closes); }
void StreamOpened() {
  std::lock_guard<std::mutex> g(StreamLock);
  Keep(Stat.streams);
}
// The change is dated back to when it was made: with agoMicros 3000, 3,000,000 ns are taken off
// the present time.
void SpeakerChanged(unsigned hz, uint64_t agoMicros) {
  if (Stat.file && Stat.speaker.size() < MomentsKept) Stat.speaker.push_back({MonotonicNs() - agoMicros * 1000, hz});
}

// Only the pointer is kept, so the name must stay valid until Write; AudioDriver copies its name
// into a string instead.
void Presenter(const char* name) { Stat.presenter = name; }

static std::mutex DriverLock;  // named by the audio thread

void AudioDriver(const char* name) {
  std::lock_guard<std::mutex> g(DriverLock);
  Stat.audioDriver = name ? name : "none";
}

void AudioBuffer(int samples) {
  std::lock_guard<std::mutex> g(DriverLock);
  Stat.audioBuffer = samples;
}

void Start() {
  Stat.file = std::getenv("TIEFGRAB_STATS");
  replay::KeepSpeakerLog(Stat.file != nullptr);
  if (const char* l = std::getenv("TIEFGRAB_LAUNCHED_NS")) Stat.launchedNs = std::strtoull(l, nullptr, 10);
}

bool Enabled() { return Stat.file != nullptr; }

void PointerMoved(uint64_t now) {
  // Later moves don't replace a waiting one: with moves at 1000 and 5000 and a frame ending at
  // 17000, the delay counted is 16000.
  if (Stat.file && !Stat.pendingMove) {
    Stat.pendingMove = now;
    Stat.readsAtMove = core::MouseReads;
  }
}

void FramePresented(uint64_t begin, uint64_t end) {
  if (!Stat.file) return;
  if (!Stat.frames) {
    Stat.firstFrame = end;
    uint64_t ns = MonotonicNs();
    // Both times must come from the monotonic clock. A launch at 2,000,000,000 ns and a first
    // frame at 2,350,000,000 ns give 350,000 µs; without a launch time the result stays 0.
    if (Stat.launchedNs && ns > Stat.launchedNs) Stat.firstFrameSinceLaunch = (ns - Stat.launchedNs) / 1000;
  }
  Stat.frames++;
  Stat.presentSum += end - begin;
  // A move is shown by the first frame after a mouse read that took it;
  // moves made while no screen reads the mouse are not counted.
  if (Stat.pendingMove && core::MouseReads > Stat.readsAtMove) {
    uint64_t d = end - Stat.pendingMove;
    // A delay of 100 ms or more is left out of the count, mean and maximum, yet the move is still
    // cleared below so that the next one can be timed.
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
  // With no moves or no frames the means are written as 0, which avoids dividing by zero.
  std::fprintf(f, "frames %llu\nfirst_frame_us %llu\nmoves %llu\nmove_delay_mean_us %llu\nmove_delay_max_us %llu\n"
               "present_mean_us %llu\nfirst_frame_since_launch_us %llu\n",
               (unsigned long long)Stat.frames, (unsigned long long)Stat.firstFrame, (unsigned long long)Stat.moves,
               (unsigned long long)(Stat.moves ? Stat.moveDelaySum / Stat.moves : 0),
               (unsigned long long)Stat.moveDelayMax,
               (unsigned long long)(Stat.frames ? Stat.presentSum / Stat.frames : 0),
               (unsigned long long)Stat.firstFrameSinceLaunch);
  std::fprintf(f, "presenter %s\n", Stat.presenter);
  {
    std::lock_guard<std::mutex> g(DriverLock);
    std::fprintf(f, "audio_driver %s\naudio_buffer_samples %d\n", Stat.audioDriver.c_str(), Stat.audioBuffer);
    const char* latency = std::getenv("PULSE_LATENCY_MSEC");
    std::fprintf(f, "pulse_latency_ms %s\n", latency ? latency : "0");
  }
  // Taken only after DriverLock is released, so the two are never held together; it stays held
  // until the function returns.
  std::lock_guard<std::mutex> g(StreamLock);
  for (auto [name, list] : {std::pair{"key_ns", &Stat.keys}, std::pair{"tone_ns", &Stat.tones},
                            std::pair{"close_ns", &Stat.closes}, std::pair{"stream_ns", &Stat.streams}}) {
    std::fprintf(f, "%s", name);
    for (uint64_t t : *list) std::fprintf(f, " %llu", (unsigned long long)t);
    std::fprintf(f, "\n");
  }
  // A recorded or replayed run's speaker changes on the recording's clock
  // (ms:Hz): a run and its replay log alike.
  if (replay::Active()) {
    std::fprintf(f, "speaker");
    for (auto [ms, hz] : replay::SpeakerLog()) std::fprintf(f, " %llu:%u", (unsigned long long)ms, hz);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "speaker_ns_hz");
  for (auto [ns, hz] : Stat.speaker) std::fprintf(f, " %llu:%u", (unsigned long long)ns, hz);
  std::fprintf(f, "\n");
  std::fclose(f);
}

}  // namespace stats

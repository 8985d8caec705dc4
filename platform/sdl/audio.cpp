#include "platform/sdl/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/sdl/pulse_server.h"
#include "platform/sdl/stats.h"
#include "platform/synth.h"

namespace audio {

namespace {

// The stream's buffers, chosen by measuring (bench/run) what a sounding
// screen costs beside the server's own player at the same latency, and
// the delay from a key to its sound (under 40 ms). The cost is the wakes,
// of the server and of our audio thread, so the buffers are as long as
// that delay allows:
// - PulseAudio (PulseLatencyMsec in all): the server asks for a
//   quarter of its buffer at a time, 7.5 ms, and ours is that request;
// - PipeWire's own protocol: its graph runs in quanta of a power of two
//   that the stream's buffer sets, 512 samples (10.7 ms): 256 costs the
//   melody twice as much, 1024 puts a key's sound past 40 ms; a stream of
//   240 would put it on 128 and run dry many times a second;
// - elsewhere (ALSA without a server, the disk driver that paces by whole
//   milliseconds) 5 ms.
constexpr int BufferSamples = 240;
constexpr int PulseAudioBufferSamples = 360;
constexpr int PipeWireBufferSamples = 512;
constexpr uint64_t CloseAfterMicros = 2000000;
constexpr uint64_t RetryAfterMicros = 30000000;  // a device that failed to open

std::mutex Lock;  // the voice, shared with the audio callback
synth::Voice Voice;
std::condition_variable Wake;
std::thread Worker;
bool Quit = false;
uint64_t SilentSince = 0;       // program time the speaker went silent
bool Silent = true;
bool Prepared = false;          // input came while the stream was closed
std::atomic<bool> Open{false};
std::atomic<uint64_t> LastChange{0};
SDL_AudioDeviceID Device = 0;
uint64_t FailedAt = 0;
bool EverFailed = false;

void Callback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> g(Lock);
  synth::Render(Voice, reinterpret_cast<float*>(stream), len / int(sizeof(float)), double(backend::NowMicros()));
}

// ALSA writes its complaints to stderr when no sound card answers; the
// game's stderr carries only the game's own lines.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
  // The library stays loaded: SDL uses the same one.
}

bool OpenDevice() {
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool pipewire = driver && std::strcmp(driver, "pipewire") == 0;
  const bool pulse = driver && std::strcmp(driver, "pulseaudio") == 0;
  want.samples = pipewire ? PipeWireBufferSamples : pulse ? PulseAudioBufferSamples : BufferSamples;
  want.callback = Callback;
  SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!d) return false;
  {
    std::lock_guard<std::mutex> g(Lock);
    // A buffer and two milliseconds of lead: a change lands in the buffer
    // it belongs to even when a callback comes a little late.
    double latency = double(have.samples) * 1e6 / have.freq + 2000;
    std::deque<synth::Change> pending = std::move(Voice.pending);
    synth::Init(Voice, have.freq, latency);
    Voice.pending = std::move(pending);
  }
  stats::AudioBuffer(have.samples);
  Device = d;
  Open = true;
  SDL_PauseAudioDevice(d, 0);
  return true;
}

void CloseDevice() {
  SDL_CloseAudioDevice(Device);  // waits for the audio thread: 40-60 ms
  Device = 0;
  Open = false;
}

// A tone is waiting in the changes not yet played.
bool PendingTone() {
  for (const auto& c : Voice.pending)
    if (c.divisor) return true;
  return false;
}

bool Unavailable(uint64_t now) {
  return EverFailed && (FailedAt == UINT64_MAX || now < FailedAt + RetryAfterMicros);
}

// SDL's choice of driver, except that PipeWire's PulseAudio server is
// passed by for PipeWire itself. A driver the player named is left alone.
bool InitAudio() {
  const char* named = SDL_GetHint(SDL_HINT_AUDIODRIVER);  // also SDL_AUDIODRIVER
  if (!(named && *named) && pulse_server::IsPipeWire()) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (ok) return true;
  }
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void Run() {
  bool ok = InitAudio();
  stats::AudioDriver(ok ? SDL_GetCurrentAudioDriver() : nullptr);
  if (!ok) {
    std::lock_guard<std::mutex> g(Lock);
    EverFailed = true;
    FailedAt = UINT64_MAX;  // no audio at all: silence, the game runs on
  }
  std::unique_lock<std::mutex> g(Lock);
  while (!Quit) {
    uint64_t now = backend::NowMicros();
    if (!Open) {
      if (!PendingTone() && !Prepared) {
        Voice.pending.clear();
        Wake.wait(g);
      } else if (Unavailable(now)) {
        Voice.pending.clear();
        Prepared = false;
        if (FailedAt == UINT64_MAX)
          Wake.wait(g);
        else
          Wake.wait_for(g, std::chrono::microseconds(FailedAt + RetryAfterMicros - now));
      } else {
        Prepared = false;
        g.unlock();
        bool ok = OpenDevice();
        g.lock();
        if (!ok) {
          EverFailed = true;
          FailedAt = now;
        }
      }
      continue;
    }
    if (Silent && Voice.pending.empty() && synth::Quiet(Voice)) {
      if (now >= SilentSince + CloseAfterMicros) {
        g.unlock();
        CloseDevice();
        g.lock();
      } else {
        Wake.wait_for(g, std::chrono::microseconds(SilentSince + CloseAfterMicros - now + 1000));
      }
    } else if (Silent) {
      Wake.wait_for(g, std::chrono::milliseconds(100));  // until the last change has sounded
    } else {
      Wake.wait(g);
    }
  }
  g.unlock();
  if (Open) CloseDevice();
}

}  // namespace

void Start() {
  QuietAlsa();
  // Set before the audio thread starts; a player's own value stays.
  setenv("PULSE_LATENCY_MSEC", PulseLatencyMsec, 0);
  Worker = std::thread(Run);
}

void Change(uint64_t now, uint32_t divisor) {
  std::lock_guard<std::mutex> g(Lock);
  if (divisor && Silent) stats::ToneStarted();
  Voice.pending.push_back({double(now), divisor});
  LastChange = now;
  Silent = divisor == 0;
  if (Silent) SilentSince = now;
  Wake.notify_one();
}

void Prepare(uint64_t now) {
  std::lock_guard<std::mutex> g(Lock);
  if (Open || !Silent) return;
  Prepared = true;
  SilentSince = now;
  Wake.notify_one();
}

bool StreamOpen() { return Open; }
uint64_t LastChangeMicros() { return LastChange; }

void Shutdown() {
  if (!Worker.joinable()) return;
  if (Open) SDL_Delay(60);  // let the last tick of the goodbye line sound
  {
    std::lock_guard<std::mutex> g(Lock);
    Quit = true;
    Wake.notify_one();
  }
  Worker.join();
}

}  // namespace audio

#include "platform/sdl/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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
// An open stream is looked at this often: a sound server that went away
// (restarted, crashed) takes the stream with it, and a new one is opened
// for the tones that follow, tried again this often until it opens.
constexpr uint64_t CheckMicros = 250000;
constexpr uint64_t ReopenAfterMicros = 500000;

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
std::string Driver;           // the driver the stream was open on
bool EverOpened = false;
bool Lost = false;            // the stream, or the server it played to, went away
bool Behind = false;          // changes were made while no stream could play them
uint64_t RetryAt = 0;         // after a loss: when to try to open again
std::atomic<bool> LoseForTest{false};
std::atomic<uint64_t> GoneUntil{0};  // the test's server is away until then
// After a loss the new stream plays the present: with its first samples,
// and after a stall of the server just back while it gets going.
double CatchUpUntil = 0;
double LastCallback = 0;
constexpr double SettleMicros = 5000000, StallMicros = 50000;

// The changes made while no stream played, up to the moment given, as the
// one they leave: the stream plays what the speaker plays at that moment,
// and the changes after it at their times.
void CatchUp(uint64_t now) {
  auto& p = Voice.pending;
  size_t past = 0;
  while (past < p.size() && p[past].micros <= double(now)) past++;
  if (past == 0) return;
  synth::Change current{double(now), p[past - 1].divisor};
  p.erase(p.begin(), p.begin() + long(past));
  p.push_front(current);
}

void Callback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> g(Lock);
  double now = double(backend::NowMicros());
  double start = now - Voice.latencyMicros;
  // The server just back: the present, not what it missed.
  if (now < CatchUpUntil && (Voice.nextSampleMicros < 0 || now > LastCallback + StallMicros)) {
    CatchUp(uint64_t(std::max(0.0, start)));
    Voice.nextSampleMicros = -1;  // the samples begin anew at the present
  }
  LastCallback = now;
  synth::Render(Voice, reinterpret_cast<float*>(stream), len / int(sizeof(float)), now);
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

// behind: changes were made while no stream played them.
bool OpenDevice(bool behind) {
  if (backend::NowMicros() < GoneUntil) return false;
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
    CatchUpUntil = behind ? double(backend::NowMicros()) + SettleMicros : 0;
  }
  stats::AudioBuffer(have.samples);
  Device = d;
  Open = true;
  EverOpened = true;
  SDL_PauseAudioDevice(d, 0);
  stats::StreamOpened();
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
  if (Lost) return now < RetryAt;
  return EverFailed && (FailedAt == UINT64_MAX || now < FailedAt + RetryAfterMicros);
}

// The stream played on until now, or its device went away (SDL stops a
// device whose server is gone).
bool DeviceLost() {
  return LoseForTest.exchange(false) || SDL_GetAudioDeviceStatus(Device) == SDL_AUDIO_STOPPED;
}

// SDL's choice of driver, except that PipeWire's PulseAudio server is
// passed by for PipeWire itself. A driver the player named is left alone.
bool InitAudio() {
  if (Lost && !Driver.empty()) {
    // Back on the driver the stream was on: the server it plays to comes
    // back, and no other driver is taken meanwhile.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, Driver.c_str());
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return ok;
  }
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
  if (ok) Driver = SDL_GetCurrentAudioDriver();
  stats::AudioDriver(ok ? Driver.c_str() : nullptr);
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
        Prepared = false;
        if (Lost) {
          CatchUp(now);  // the tone that sounds now comes with the stream
          Behind = true;
          Wake.wait_for(g, std::chrono::microseconds(RetryAt - now));
        } else {
          Voice.pending.clear();
          if (FailedAt == UINT64_MAX)
            Wake.wait(g);
          else
            Wake.wait_for(g, std::chrono::microseconds(FailedAt + RetryAfterMicros - now));
        }
      } else {
        Prepared = false;
        bool behind = Behind;
        g.unlock();
        bool ok = (!Lost || InitAudio()) && OpenDevice(behind);
        // A server that went away while the stream was closed leaves SDL's
        // connection to it dead: it is tried again at once on a new one,
        // then as after the loss of an open stream.
        if (!ok && EverOpened) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g.lock();
        if (ok) {
          Lost = Behind = false;
        } else if (EverOpened) {
          Behind = Lost;
          RetryAt = Lost ? backend::NowMicros() + ReopenAfterMicros : now;
          Lost = true;
        } else {
          EverFailed = true;
          FailedAt = now;
        }
      }
      continue;
    }
    g.unlock();
    bool lost = DeviceLost();
    if (lost) {
      CloseDevice();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);  // its connection to the server is gone too
    }
    g.lock();
    if (lost) {
      Lost = Behind = true;
      RetryAt = now;
      continue;
    }
    if (Silent && Voice.pending.empty() && synth::Quiet(Voice)) {
      if (now >= SilentSince + CloseAfterMicros) {
        g.unlock();
        CloseDevice();
        g.lock();
      } else {
        uint64_t left = SilentSince + CloseAfterMicros - now + 1000;
        Wake.wait_for(g, std::chrono::microseconds(std::min(left, CheckMicros)));
      }
    } else if (Silent) {
      Wake.wait_for(g, std::chrono::milliseconds(100));  // until the last change has sounded
    } else {
      Wake.wait_for(g, std::chrono::microseconds(CheckMicros));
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

void LoseDeviceForTest(uint64_t awayMicros) {
  GoneUntil = backend::NowMicros() + awayMicros;
  LoseForTest = true;
  std::lock_guard<std::mutex> g(Lock);
  Wake.notify_one();
}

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

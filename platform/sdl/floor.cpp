// The floor the game's costs are measured against: the same wake pattern
// done minimally. 50 clock reads a second on even hundredths (a sleep to
// the next 20 ms slot), an audio stream open only while it sounds (a plain
// square wave through SDL, with the game's PulseAudio buffer), and a
// present of a small rectangle in each pass while something changes on
// screen.
//   bench_floor MODE SECONDS     MODE: quiet | sounding | drawing | changing
//   (changing: drawing and sounding)
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/sdl/audio.h"

static double phase = 0;
static void Square(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<float*>(stream);
  for (int i = 0; i < len / 4; i++) {
    out[i] = phase < 0.5 ? 0.2f : -0.2f;
    phase = std::fmod(phase + 440.0 / 48000.0, 1.0);
  }
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool sounding = std::strcmp(argv[1], "sounding") == 0 || std::strcmp(argv[1], "changing") == 0;
  const bool changing = std::strcmp(argv[1], "changing") == 0 || std::strcmp(argv[1], "drawing") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  setenv("PULSE_LATENCY_MSEC", audio::PulseLatencyMsec, 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("floor", 0, 0, 960, 720, 0);
  SDL_Surface* s = SDL_GetWindowSurface(w);
  SDL_AudioDeviceID audio = 0;
  if (sounding) {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 240;
    want.callback = Square;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio) SDL_PauseAudioDevice(audio, 0);
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (long pass = 0;; pass++) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long us = now.tv_nsec / 1000 % 20000;
    timespec pause = {0, (20000 - us) * 1000};
    nanosleep(&pause, nullptr);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    if (changing) {
      SDL_Rect r = {int(pass % 10) * 4, 0, 4, 4};
      SDL_FillRect(s, &r, Uint32(pass * 2654435761u));
      SDL_UpdateWindowSurfaceRects(w, &r, 1);
    }
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (t.tv_sec - start.tv_sec >= std::atol(argv[2])) break;
  }
  if (audio) SDL_CloseAudioDevice(audio);
  SDL_Quit();
  return 0;
}

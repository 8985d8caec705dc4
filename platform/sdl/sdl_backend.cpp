// The window backend: one SDL window with graphics and text mode in a
// 4:3 area, letterboxed, Alt+Enter for fullscreen, the system pointer
// hidden, keys as the BIOS key buffer delivers them, and the speaker as a
// band-limited square wave. Without a display the console runs in the
// terminal (stdout, keys from stdin).
#include <SDL.h>
#include <poll.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "../backend.h"
#include "../core.h"
#include "../cp437.h"
#include "../render.h"
#include "../synth.h"
#include "x11_fd.h"

namespace {

SDL_Window* Window = nullptr;
// The window's own surface: the screen is scaled into it by us, only the
// rows that changed, and only those are sent to the display.
SDL_Surface* Surface = nullptr;
bool FullRedraw = true;
SDL_AudioDeviceID Audio = 0;
synth::Voice Voice;
uint64_t StartCounter = 0;
double CounterToMicros = 0;
bool LastBlinkOn = true;
uint64_t LastPump = 0;  // when the window's events were last looked at
uint64_t LastTake = 0;  // when they were last taken through the library
// On X11 the game waits on the display connection itself: one precise wake
// per pass, and no look at the events when nothing arrived. Calls that talk
// to the display may leave events in Xlib's queue, so they ask for a look.
int DisplayFd = -1;
bool LookNeeded = true;
bool TerminalRaw = false;
termios SavedTermios;
bool StdinEnded = false;
std::vector<uint32_t> Pixels;

// Measurements for the benchmark, written at the end when the environment
// names a file (TIEFGRAB_STATS): frames presented, the first frame, and the
// delay from a pointer move to the frame that shows it. The first frame is
// also timed from the launch when the environment gives its monotonic time
// (TIEFGRAB_LAUNCHED_NS), so loading the program counts too.
struct Stats {
  const char* file = nullptr;
  uint64_t launchedNs = 0, firstFrameSinceLaunch = 0;
  uint64_t frames = 0, firstFrame = 0, moves = 0, moveDelaySum = 0, moveDelayMax = 0, presentSum = 0;
  uint64_t pendingMove = 0;  // time of the oldest move not yet shown
  uint64_t readsAtMove = 0;
} Stat;

void OnSigterm(int) { core::CloseRequested = true; }

uint64_t Now() { return uint64_t(double(SDL_GetPerformanceCounter() - StartCounter) * CounterToMicros); }

SDL_Rect Letterbox() {
  int w = Surface ? Surface->w : 960, h = Surface ? Surface->h : 720;
  SDL_Rect r;
  if (w * 3 > h * 4) {
    r.h = h;
    r.w = h * 4 / 3;
  } else {
    r.w = w;
    r.h = w * 3 / 4;
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

// Window coordinates to the 320 x 200 screen through the letterbox.
void PointerFromWindow(int wx, int wy) {
  SDL_Rect r = Letterbox();
  int x = int(int64_t(wx - r.x) * 320 / (r.w ? r.w : 1));
  int y = int(int64_t(wy - r.y) * 200 / (r.h ? r.h : 1));
  core::SetPointer(x, y);
}

void AudioCallback(void*, Uint8* stream, int len) {
  synth::Render(Voice, reinterpret_cast<float*>(stream), len / int(sizeof(float)), double(Now()));
}

bool ExtendedKey(SDL_Keycode k, uint8_t& scan) {
  switch (k) {
    case SDLK_F1: case SDLK_F2: case SDLK_F3: case SDLK_F4: case SDLK_F5:
    case SDLK_F6: case SDLK_F7: case SDLK_F8: case SDLK_F9: case SDLK_F10:
      scan = uint8_t(59 + (k - SDLK_F1));
      return true;
    case SDLK_F11: scan = 133; return true;
    case SDLK_F12: scan = 134; return true;
    case SDLK_HOME: scan = 71; return true;
    case SDLK_UP: scan = 72; return true;
    case SDLK_PAGEUP: scan = 73; return true;
    case SDLK_LEFT: scan = 75; return true;
    case SDLK_RIGHT: scan = 77; return true;
    case SDLK_END: scan = 79; return true;
    case SDLK_DOWN: scan = 80; return true;
    case SDLK_PAGEDOWN: scan = 81; return true;
    case SDLK_INSERT: scan = 82; return true;
    case SDLK_DELETE: scan = 83; return true;
    default: return false;
  }
}

bool HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: core::CloseRequested = true; return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) core::CloseRequested = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        Surface = nullptr;  // taken anew before the next frame
      FullRedraw = true;
      core::MarkScreenDirty();
      return false;
    case SDL_KEYDOWN: {
      SDL_Keycode k = e.key.keysym.sym;
      if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
        if (!e.key.repeat) {
          bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          LookNeeded = true;
          Surface = nullptr;
          FullRedraw = true;
          core::MarkScreenDirty();
        }
        return false;
      }
      uint8_t scan;
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER) core::PushKey(13);
      else if (k == SDLK_ESCAPE) core::PushKey(27);
      else if (k == SDLK_BACKSPACE) core::PushKey(8);
      else if (k == SDLK_TAB) core::PushKey(9);
      else if (ExtendedKey(k, scan)) core::PushExtendedKey(scan);
      else return false;
      return true;
    }
    case SDL_TEXTINPUT: {
      std::string text = cp437::FromUtf8(e.text.text);
      bool any = false;
      for (unsigned char c : text)
        if (c >= 32) {
          core::PushKey(c);
          any = true;
        }
      return any;
    }
    case SDL_MOUSEMOTION:
      PointerFromWindow(e.motion.x, e.motion.y);
      if (Stat.file && !Stat.pendingMove) {
        Stat.pendingMove = Now();
        Stat.readsAtMove = core::MouseReads;
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
      if (!bit) return false;
      PointerFromWindow(e.button.x, e.button.y);
      int b = core::PointerButtons;
      core::SetButtons(e.type == SDL_MOUSEBUTTONDOWN ? (b | bit) : (b & ~bit));
      return true;
    }
    default: return false;
  }
}

bool BlinkOn() { return (Now() / 266667) % 2 == 0; }

// A change of the blink phase shows anew only the rows that blink: those
// with a blinking cell, and the cursor's while it is shown.
void CheckBlink() {
  if (core::GraphicsMode) return;
  bool on = BlinkOn();
  if (on == LastBlinkOn) return;
  LastBlinkOn = on;
  for (int r = 0; r < 25; r++) {
    bool blinks = !(core::TextCursorShape & 0x2000) && r == core::TextCursorY;
    for (int c = 0; c < 80 && !blinks; c++) blinks = core::TextCells[2 * (r * 80 + c) + 1] & 0x80;
    if (blinks) core::MarkTextRowDirty(r);
  }
}

// Terminal: keys from stdin, a line end as Enter. Once the input has
// ended, an Enter arrives every 50 ms, so that a waiting start-up goes on.
uint64_t LastEndKey = 0;

bool ReadStdin(int timeoutMs) {
  if (StdinEnded) {
    if (core::Keys.empty() && Now() >= LastEndKey + 50000) {
      LastEndKey = Now();
      core::PushKey(13);
      return true;
    }
    if (timeoutMs > 0) SDL_Delay(Uint32(timeoutMs));
    return false;
  }
  pollfd p = {0, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  unsigned char buf[64];
  ssize_t n = read(0, buf, sizeof buf);
  if (n <= 0) {
    StdinEnded = true;
    LastEndKey = Now();
    core::PushKey(13);
    return true;
  }
  for (ssize_t i = 0; i < n; i++) core::PushKey(buf[i] == '\n' ? 13 : buf[i]);
  return true;
}

// Without a window the text steps run in the terminal, keys from stdin.
void PlayInTerminal() {
  std::fprintf(stderr, "tiefgrab: no window (%s), the game runs in the terminal\n", SDL_GetError());
  core::TerminalOnly = true;
  core::MouseDriverPresent = false;
  if (isatty(0) && tcgetattr(0, &SavedTermios) == 0) {
    termios raw = SavedTermios;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    TerminalRaw = tcsetattr(0, TCSANOW, &raw) == 0;
  }
}

}  // namespace

namespace backend {

void Start() {
  StartCounter = SDL_GetPerformanceCounter();
  Stat.file = std::getenv("TIEFGRAB_STATS");
  if (const char* l = std::getenv("TIEFGRAB_LAUNCHED_NS")) Stat.launchedNs = std::strtoull(l, nullptr, 10);
  CounterToMicros = 1e6 / double(SDL_GetPerformanceFrequency());
  std::signal(SIGTERM, OnSigterm);
  // The window surface as a plain X11 or Wayland buffer, not through a GPU renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    PlayInTerminal();
    return;
  }
  int scale = 3;
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0)
    while (scale > 1 && (320 * scale > dm.w - 40 || 240 * scale > dm.h - 80)) scale--;
  Window = SDL_CreateWindow("Tiefgrab", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                            240 * scale, SDL_WINDOW_RESIZABLE);
  if (Window) Surface = SDL_GetWindowSurface(Window);
  if (!Window || !Surface) {
    Window = nullptr;
    PlayInTerminal();
    return;
  }
  DisplayFd = X11ConnectionFd(Window);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  core::MouseDriverPresent = true;
  PresentFrame();  // the first frame before the audio device is opened
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 960;  // 20 ms: a whole number of milliseconds for devices that pace by them
    want.callback = AudioCallback;
    Audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (Audio) {
      double latency = 2.0 * have.samples * 1e6 / have.freq;
      synth::Init(Voice, have.freq, latency);
      SDL_PauseAudioDevice(Audio, 0);
    }
  }
}

bool HasDisplay() { return Window != nullptr; }
bool HasPointer() { return Window != nullptr; }
uint64_t NowMicros() { return Now(); }

uint64_t TimeOfDayMicros() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  // The local second of the day, worked out once per second.
  static time_t lastSecond = -1;
  static uint64_t secondOfDay = 0;
  if (tv.tv_sec != lastSecond) {
    time_t t = tv.tv_sec;
    tm local;
    localtime_r(&t, &local);
    lastSecond = tv.tv_sec;
    secondOfDay = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
  }
  return secondOfDay * 1000000ull + uint64_t(tv.tv_usec);
}

// Takes every waiting event; true when one of them was input.
static bool TakeEvents() {
  LastPump = LastTake = Now();
  LookNeeded = false;
  bool input = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) input |= HandleEvent(e);
  CheckBlink();
  return input;
}

// Whether data arrives on the display connection within the time given.
static bool DisplayReadable(timespec within) {
  pollfd p = {DisplayFd, POLLIN, 0};
  return ppoll(&p, 1, &within, nullptr) > 0;
}

// Whether the library must take the events now, without waiting for the
// connection: events left in Xlib's queue, or its own upkeep due.
static bool TakeDue() {
  if (LookNeeded && !X11EventsQueued()) LookNeeded = false;  // what comes is on the socket
  return LookNeeded || Now() - LastTake >= 250000;
}

void Pump() {
  if (!Window) {
    ReadStdin(0);
    return;
  }
  // A pass asks several times (clock, mouse, keys); a look once a
  // millisecond is as fresh and costs a fraction.
  uint64_t now = Now();
  if (LastPump && now - LastPump < 1000) return;
  // Nothing arrived on the connection: nothing to take.
  if (DisplayFd >= 0 && !TakeDue() && !DisplayReadable({0, 0})) {
    LastPump = now;
    CheckBlink();
    return;
  }
  TakeEvents();
}

bool SleepUntil(uint64_t until, bool wakeOnInput) {
  const bool WasDirty = core::ScreenDirty;
  for (;;) {
    uint64_t now = Now();
    if (now >= until) return false;
    uint64_t left = until - now;
    if (!core::GraphicsMode) {
      // Wake for the next change of the blink phase.
      uint64_t flip = (now / 266667 + 1) * 266667 - now;
      if (flip < left) left = flip + 1;
    }
    bool input = false;
    if (!Window) {
      input = ReadStdin(int(left / 1000));
    } else if (DisplayFd >= 0) {
      if (TakeDue()) {
        input = TakeEvents();
      } else {
        if (DisplayReadable({time_t(left / 1000000), long(left % 1000000) * 1000}))
          input = TakeEvents();
        else
          LastPump = Now();  // nothing came while waiting
        CheckBlink();
      }
    } else if (left >= 2000) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, int(left / 1000) - 1)) {
        input = HandleEvent(e);
        while (SDL_PollEvent(&e)) input |= HandleEvent(e);
      }
      CheckBlink();
    } else {
      timespec ts = {0, long(left * 1000)};
      nanosleep(&ts, nullptr);
    }
    if (core::CloseInterrupts()) return true;
    if (input && wakeOnInput) return true;
    if (core::ScreenDirty && !core::GraphicsMode && !WasDirty) return false;  // a blink to show
  }
}

// Scales the columns from..to of rows of a native picture (w x h) into
// the surface's letterbox: window pixel (x, y) shows source pixel
// (x * w / width, y * h / height). Rows with from > to are left alone.
static void ScaleSpans(const uint32_t* lut, const uint8_t* indexed, const uint32_t* argb, int w, int h,
                       const int16_t* from, const int16_t* to, std::vector<SDL_Rect>& rects) {
  SDL_Rect r = Letterbox();
  if (r.w <= 0 || r.h <= 0) return;
  auto* base = static_cast<uint8_t*>(Surface->pixels);
  for (int sy = 0; sy < h; sy++) {
    int f = from ? from[sy] : 0, t = to ? to[sy] : w - 1;
    if (f > t) continue;
    int y0 = int((int64_t(sy) * r.h + h - 1) / h), y1 = int((int64_t(sy + 1) * r.h + h - 1) / h);
    int x0 = int((int64_t(f) * r.w + w - 1) / w), x1 = int((int64_t(t + 1) * r.w + w - 1) / w);
    if (y0 >= y1 || x0 >= x1) continue;
    auto* first = reinterpret_cast<uint32_t*>(base + size_t(r.y + y0) * size_t(Surface->pitch)) + r.x;
    for (int x = x0; x < x1; x++) {
      int sx = int(int64_t(x) * w / r.w);
      first[x] = argb ? argb[sy * w + sx] : lut[indexed[sy * w + sx]];
    }
    for (int y = y0 + 1; y < y1; y++)
      std::memcpy(reinterpret_cast<uint32_t*>(base + size_t(r.y + y) * size_t(Surface->pitch)) + r.x + x0,
                  first + x0, size_t(x1 - x0) * 4);
    rects.push_back({r.x + x0, r.y + y0, x1 - x0, y1 - y0});
  }
}

void PresentFrame() {
  if (!Window) {
    core::FramePresented();
    return;
  }
  uint64_t begin = Now();
  if (!Surface) {
    Surface = SDL_GetWindowSurface(Window);
    FullRedraw = true;
  }
  if (!Surface || Surface->format->BytesPerPixel != 4) {
    core::FramePresented();
    return;
  }
  static std::vector<SDL_Rect> rects;
  rects.clear();
  if (SDL_MUSTLOCK(Surface)) SDL_LockSurface(Surface);
  if (FullRedraw) SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 0, 0, 0));
  if (core::GraphicsMode) {
    // The columns that changed, and those holding a colour that changed.
    // The colours each row holds are kept between frames and found anew
    // only for rows drawn into, so a colour cycle (the hourglass stream)
    // looks only at the rows holding the cycled colours.
    static int16_t from[200], to[200];
    static uint64_t rowColours[200][4];
    static int16_t colourFrom[200][256], colourTo[200][256];  // where a colour of the row lies
    static bool rowKnown[200];
    uint64_t pending[4] = {0, 0, 0, 0};
    bool anyColour = false;
    for (int i = 0; i < 256; i++)
      if (core::PalettePending[i]) {
        pending[i >> 6] |= uint64_t(1) << (i & 63);
        anyColour = true;
      }
    for (int y = 0; y < 200; y++) {
      from[y] = FullRedraw ? 0 : core::DirtyFrom[y];
      to[y] = FullRedraw ? 319 : core::DirtyTo[y];
      if (FullRedraw || from[y] <= to[y]) rowKnown[y] = false;
      if (!anyColour || FullRedraw) continue;
      const uint8_t* row = core::Vram + y * 320;
      uint64_t* m = rowColours[y];
      if (!rowKnown[y]) {
        m[0] = m[1] = m[2] = m[3] = 0;
        for (int x = 0; x < 320; x++) {
          uint8_t c = row[x];
          uint64_t bit = uint64_t(1) << (c & 63);
          if (!(m[c >> 6] & bit)) {
            m[c >> 6] |= bit;
            colourFrom[y][c] = int16_t(x);
          }
          colourTo[y][c] = int16_t(x);
        }
        rowKnown[y] = true;
      }
      for (int k = 0; k < 4; k++)
        for (uint64_t hit = m[k] & pending[k]; hit; hit &= hit - 1) {
          int c = 64 * k + __builtin_ctzll(hit);
          if (colourFrom[y][c] < from[y]) from[y] = colourFrom[y][c];
          if (colourTo[y][c] > to[y]) to[y] = colourTo[y][c];
        }
    }
    uint32_t lut[256];
    for (int i = 0; i < 256; i++) {
      const uint8_t* c = &core::Palette[3 * i];
      lut[i] = 0xFF000000u | uint32_t(render::Dac6To8[c[0] & 63]) << 16 |
               uint32_t(render::Dac6To8[c[1] & 63]) << 8 | render::Dac6To8[c[2] & 63];
    }
    ScaleSpans(lut, core::Vram, nullptr, 320, 200, from, to, rects);
  } else {
    Pixels.resize(size_t(render::TextPixelWidth * render::TextPixelHeight));
    render::RenderText(Pixels.data(), LastBlinkOn);
    static int16_t from[render::TextPixelHeight], to[render::TextPixelHeight];
    for (int y = 0; y < render::TextPixelHeight; y++) {
      bool row = FullRedraw || core::TextRowDirty[y / 16];
      from[y] = row ? 0 : 1;
      to[y] = row ? render::TextPixelWidth - 1 : 0;
    }
    ScaleSpans(nullptr, nullptr, Pixels.data(), render::TextPixelWidth, render::TextPixelHeight, from, to, rects);
  }
  if (SDL_MUSTLOCK(Surface)) SDL_UnlockSurface(Surface);
  if (FullRedraw)
    SDL_UpdateWindowSurface(Window);
  else if (!rects.empty())
    SDL_UpdateWindowSurfaceRects(Window, rects.data(), int(rects.size()));
  LookNeeded = true;
  FullRedraw = false;
  core::FramePresented();
  if (Stat.file) {
    uint64_t end = Now();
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
}

void SpeakerChange(uint32_t divisor, unsigned) {
  if (!Audio) return;
  SDL_LockAudioDevice(Audio);
  Voice.pending.push_back({double(Now()), divisor});
  SDL_UnlockAudioDevice(Audio);
}

void WarpPointer(int x, int y) {
  if (!Window) return;
  SDL_Rect r = Letterbox();
  int wx = int(r.x + (x + 0.5) * r.w / 320), wy = int(r.y + (y + 0.5) * r.h / 200);
  if (SDL_GetMouseFocus() == Window) SDL_WarpMouseInWindow(Window, wx, wy);
  LookNeeded = true;
}

void ModeChanged() {
  FullRedraw = true;
  core::MarkScreenDirty();
}

static void WriteStats() {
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

void Shutdown(int) {
  if (Stat.file) WriteStats();
  if (TerminalRaw) tcsetattr(0, TCSANOW, &SavedTermios);
  if (Audio) {
    SDL_Delay(60);  // let the last tick of the goodbye line sound
    SDL_CloseAudioDevice(Audio);
  }
  SDL_Quit();
}

}  // namespace backend

// The window backend: one SDL window with graphics and text mode in a
// 4:3 area, letterboxed, Alt+Enter for fullscreen, the system pointer
// hidden, keys as the BIOS key buffer delivers them, and the speaker as a
// band-limited square wave (platform/sdl/audio.cpp). Without a display the
// console runs in the terminal (platform/sdl/terminal.cpp); a display that
// goes away ends the game in order, its files written.
#include <SDL.h>
#include <poll.h>
#include <sys/time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/stats.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/wayland.h"
#include "platform/sdl/x11.h"

namespace {

SDL_Window* Window = nullptr;
// What the screen is scaled into by us, only the rows that changed, and
// only those are sent to the display: on X11 our own image, sent without a
// round trip (platform/sdl/x11.cpp), elsewhere the window's SDL surface.
struct Target {
  uint8_t* pixels = nullptr;
  int pitch = 0, w = 0, h = 0;
};
Target Frame;
bool FrameStale = true;  // the window's size may have changed
bool OwnX11 = false;
SDL_Surface* Surface = nullptr;
bool FullRedraw = true;
bool WarpPending = false;  // after a switch of fullscreen: the pointer to the game's cursor
int CloseEvents = 0;       // close requests from the window, counted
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
bool SoundStarted = false;

void StartSound() {
  if (SoundStarted) return;
  SoundStarted = true;
  audio::Start();
}

uint64_t Now() { return uint64_t(double(SDL_GetPerformanceCounter() - StartCounter) * CounterToMicros); }

SDL_Rect Letterbox() {
  int w = Frame.w ? Frame.w : 960, h = Frame.h ? Frame.h : 720;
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

// The window is there and is talked to. Once the game must end at once (a
// signal, the display's loss) it is left alone: at a logout the X server
// may die any moment, and a call on its dead connection can wait forever.
bool Live() { return Window && !core::EndNow; }

void DisplayLost() {
  if (core::DisplayGone) return;
  std::fprintf(stderr, "tiefgrab: the window went away (its display ended, or another program destroyed it); the game ends and keeps its files\n");
  core::DisplayGone = true;
  core::EndAtOnce();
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

int Buttons(Uint32 mask) { return (mask & SDL_BUTTON_LMASK ? 1 : 0) | (mask & SDL_BUTTON_RMASK ? 2 : 0); }

// Buttons SDL counts as down that were let go outside the window: SDL
// swallows such a button's next press and passes on only its release.
int StaleButtons = 0;

// Away from the window a button's changes go elsewhere: on losing and on
// regaining the focus the buttons are read from the display again (on X11
// the pointer's own state; elsewhere SDL's is all there is).
void ReadButtonsAgain() {
  int own = Buttons(SDL_GetMouseState(nullptr, nullptr));
  int real = Buttons(SDL_GetGlobalMouseState(nullptr, nullptr));
  StaleButtons = own & ~real;
  core::SetButtons(real);
}

bool HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      core::CloseRequested = true;
      CloseEvents++;
      stats::CloseArrived();
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        core::CloseRequested = true;
        CloseEvents++;
        stats::CloseArrived();
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        FrameStale = true;  // taken anew before the next frame
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        ReadButtonsAgain();
      FullRedraw = true;
      core::MarkScreenDirty();
      return false;
    case SDL_KEYDOWN: {
      SDL_Keycode k = e.key.keysym.sym;
      audio::Prepare(Now());
      stats::KeyArrived();
      if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
        if (!e.key.repeat) {
          bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          WarpPending = true;
          LookNeeded = true;
          FrameStale = true;
          FullRedraw = true;
          core::MarkScreenDirty();
        }
        return false;
      }
      // Print Screen, or Ctrl+S where the desktop takes Print Screen for
      // itself: the window's screenshot; the game never sees either.
      if (k == SDLK_PRINTSCREEN || (k == SDLK_s && (e.key.keysym.mod & KMOD_CTRL))) {
        if (!e.key.repeat) screenshot::Save();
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
      std::string text = cp437::FromUtf8(e.text.text, true);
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
      stats::PointerMoved(Now());
      return true;
    case SDL_MOUSEBUTTONDOWN:
      audio::Prepare(Now());
      [[fallthrough]];
    case SDL_MOUSEBUTTONUP: {
      int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
      if (!bit) return false;
      PointerFromWindow(e.button.x, e.button.y);
      // The release of a press SDL swallowed is that click's press too.
      if (e.type == SDL_MOUSEBUTTONUP && (StaleButtons & bit) && !(core::PointerButtons & bit))
        core::SetButtons(core::PointerButtons | bit);
      StaleButtons &= ~bit;
      int b = core::PointerButtons;
      core::SetButtons(e.type == SDL_MOUSEBUTTONDOWN ? (b | bit) : (b & ~bit));
      return true;
    }
    default: return false;
  }
}

void CheckBlink() { render::FollowBlink(Now(), LastBlinkOn); }

}  // namespace

namespace backend {

// SDL's reason for a failure, or ours where it gives none.
static std::string Reason(const char* ours) {
  const char* sdl = SDL_GetError();
  std::string why = sdl && *sdl ? sdl : ours;
  if (const char* driver = SDL_GetCurrentVideoDriver()) why += std::string(", ") + driver + " video driver";
  return why;
}

// Why SDL fell back to a driver without a screen: the displays named in
// the environment that did not answer, or the driver the player chose.
static std::string NotAnswering(const char* name) {
  return std::string(name[0] == 'D' ? "no X server" : "no Wayland compositor") + " answers at " + name + "=" +
         (Named(name) ? Named(name) : "");
}

static std::string NoDisplayAnswered(const char* forced) {
  std::string why;
  if (!forced) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      if (!Named(name)) continue;
      if (!why.empty()) why += ", ";
      why += NotAnswering(name);
    }
  }
  if (why.empty()) why = std::string("SDL found only its ") + SDL_GetCurrentVideoDriver() + " video driver";
  return why;
}

// SDL falls back to drivers without a screen when there is no display
// (an ssh session, a text console): those are no display for the game.
bool RealVideoDriver() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0 && std::strcmp(d, "evdev") != 0;
}

void Start() {
  StartCounter = SDL_GetPerformanceCounter();
  stats::Start();
  CounterToMicros = 1e6 / double(SDL_GetPerformanceFrequency());
  // Where the X server offers a DirectColor visual beside its TrueColor
  // default, SDL would make the window with it (and a colour map of its
  // own); TrueColor is what the desktop itself draws with. A visual the
  // player names (SDL_VIDEO_X11_VISUALID) still counts.
  setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Wayland lets no program move the pointer; SDL would lock it in the
  // window instead and go on in relative steps. There the game's cursor
  // waits where the game put it until the pointer moves, as in the page.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_EMULATE_MOUSE_WARP, "0");
  // Without a display to name there is none: asking SDL would only have
  // its Wayland probe complain on stderr.
  const char* forced = Named("SDL_VIDEODRIVER");
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !forced) {
    terminal::Enter("neither DISPLAY nor WAYLAND_DISPLAY is set");
    StartSound();
    return;
  }
  // A compositor without a seat is left out: on X11 alone if there is one
  // to try (SDL would go on to Wayland when the X server does not answer).
  constexpr char NoSeat[] = "the Wayland display offers no seat: no pointer, no keyboard";
  bool answered = false, seatless = false;
  if (WaylandMayBeTried() && !WaylandSeatOffered(answered) && answered) {
    if (!X11MayBeTried()) {
      terminal::Enter(NoSeat);
      StartSound();
      return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    seatless = true;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::string why = seatless ? NotAnswering("DISPLAY") + ", and " + NoSeat
                               : Reason("SDL found no video driver that works here");
    terminal::Enter(why.c_str());
    StartSound();
    return;
  }
  // On X11 the window surface is a plain X11 image, never a GPU renderer's
  // texture. Wayland has no plain one in SDL: there it is a renderer's.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!RealVideoDriver()) {
    std::string why = NoDisplayAnswered(forced);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    terminal::Enter(why.c_str());
    StartSound();
    return;
  }
  // The largest multiple of 320 x 240 that fits the usable area under a
  // title bar: 960 x 720 on 1366 x 768, 1280 x 960 on 1920 x 1080. Wayland
  // tells no usable area: there it is the whole screen.
  int scale = 3;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    scale = render::WindowScale(usable.w, usable.h);
  Window = SDL_CreateWindow("Tiefgrab", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                            SDL_WINDOW_RESIZABLE | (machine::FullscreenPreferred() ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  OwnX11 = Window && X11PresenterStart(Window);
  if (Window && !OwnX11) Surface = SDL_GetWindowSurface(Window);
  if (!Window || (!OwnX11 && !Surface)) {
    std::string why = Reason(Window ? "SDL gave the window no surface to draw in" : "SDL could not make a window");
    if (Window) SDL_DestroyWindow(Window);
    Window = nullptr;
    terminal::Enter(why.c_str());
    StartSound();
    return;
  }
  stats::Presenter(OwnX11 ? "x11" : "sdl");
  SDL_SetWindowMinimumSize(Window, 320, 240);
  DisplayFd = X11ConnectionFd(Window);
  X11WatchConnection(DisplayLost);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  core::MouseDriverPresent = true;
  // The sound starts after the first frame (StartSound): the notice is on
  // the screen first, the sound's server is asked afterwards.
}

const char* Name() { return Window ? "window" : "terminal"; }
bool HasDisplay() { return Window != nullptr; }
bool HasPointer() { return Window != nullptr; }
uint64_t NowMicros() { return Now(); }

// The game's thread's processor time: the pacing runs on it.
uint64_t WorkMicros() {
  timespec t;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return Now();
  return uint64_t(t.tv_sec) * 1000000 + uint64_t(t.tv_nsec) / 1000;
}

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

// Whether data arrives on the display connection within the time given
// (an end signal ends the wait too).
static bool DisplayReadable(timespec within) {
  pollfd p[2] = {{DisplayFd, POLLIN, 0}, {core::EndNowFd(), POLLIN, 0}};
  return ppoll(p, 2, &within, nullptr) > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
}

// Whether the library must take the events now, without waiting for the
// connection: events left in Xlib's queue, or its own upkeep due.
static bool TakeDue() {
  if (LookNeeded && !X11EventsQueued()) LookNeeded = false;  // what comes is on the socket
  return LookNeeded || Now() - LastTake >= 250000;
}

void Pump() {
  // The terminal's keys come with the waits, so that emptying the key
  // buffer ends even while endless input keeps arriving.
  if (!Window) return;
  if (!Live()) return;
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

bool WaitForInput(uint64_t left) {
  if (!Window) return terminal::ReadKeys(int(left / 1000));
  if (!Live()) return false;  // the end comes at once
  bool input = false;
  if (DisplayFd >= 0) {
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
  return input;
}

void PresentFrame() {
  if (!Live()) {
    core::FramePresented();
    return;
  }
  uint64_t begin = Now();
  if (FrameStale) {
    FrameStale = false;
    Frame = Target{};
    if (OwnX11) {
      int w = 0, h = 0;
      SDL_GetWindowSize(Window, &w, &h);
      if (X11PresenterBuffer(w, h, Frame.pixels, Frame.pitch)) Frame.w = w, Frame.h = h;
    } else {
      Surface = SDL_GetWindowSurface(Window);
      if (Surface && Surface->format->BytesPerPixel == 4)
        Frame = {static_cast<uint8_t*>(Surface->pixels), Surface->pitch, Surface->w, Surface->h};
    }
    FullRedraw = true;
    // The letterbox is new: the real pointer goes where the game's cursor is.
    if (WarpPending && Frame.pixels) {
      WarpPending = false;
      WarpPointer(core::PointerX, core::PointerY);
    }
  }
  if (!Frame.pixels) {
    FrameStale = true;
    core::FramePresented();
    return;
  }
  static std::vector<SDL_Rect> rects;
  rects.clear();
  if (!OwnX11 && SDL_MUSTLOCK(Surface)) SDL_LockSurface(Surface);
  SDL_Rect box = Letterbox();
  if (FullRedraw)  // the bars beside or above and below the picture
    for (int y = 0; y < Frame.h; y++) {
      uint8_t* row = Frame.pixels + size_t(y) * size_t(Frame.pitch);
      if (y < box.y || y >= box.y + box.h) {
        std::memset(row, 0, size_t(Frame.w) * 4);
      } else {
        std::memset(row, 0, size_t(box.x) * 4);
        std::memset(row + size_t(box.x + box.w) * 4, 0, size_t(Frame.w - box.x - box.w) * 4);
      }
    }
  static std::vector<render::Rect> changed;
  changed.clear();
  render::ComposeChanges(Frame.pixels, Frame.pitch, {box.x, box.y, box.w, box.h}, FullRedraw, LastBlinkOn, false,
                         changed);
  for (const render::Rect& c : changed) rects.push_back({c.x, c.y, c.w, c.h});
  if (!OwnX11 && SDL_MUSTLOCK(Surface)) SDL_UnlockSurface(Surface);
  if (FullRedraw) {
    rects.assign(1, SDL_Rect{0, 0, Frame.w, Frame.h});
    if (!OwnX11) SDL_UpdateWindowSurface(Window);
  } else if (!rects.empty() && !OwnX11) {
    SDL_UpdateWindowSurfaceRects(Window, rects.data(), int(rects.size()));
  }
  if (OwnX11 && !rects.empty()) X11PresenterPut(rects.data(), int(rects.size()));
  LookNeeded = true;
  FullRedraw = false;
  core::FramePresented();
  stats::FramePresented(begin, Now());
  StartSound();
}

void FileReplaced(const std::string&, const std::vector<uint8_t>&) {}  // the folder keeps them
bool FilesHeldElsewhere() { return false; }

// Ending at once, nothing more sounds.
void SpeakerChange(uint32_t divisor, unsigned hz, uint64_t at) {
  uint64_t now = Now();
  stats::SpeakerChanged(hz, now - std::min(at, now));
  if (!core::EndNow) StartSound();  // a tone before any frame
  audio::Change(at, core::EndNow ? 0 : divisor);
}

void WarpPointer(int x, int y) {
  if (!Live()) return;
  SDL_Rect r = Letterbox();
  int wx = int(r.x + (x + 0.5) * r.w / 320), wy = int(r.y + (y + 0.5) * r.h / 200);
  if (SDL_GetMouseFocus() == Window) SDL_WarpMouseInWindow(Window, wx, wy);
  LookNeeded = true;
}

void ModeChanged() {
  FullRedraw = true;
  core::MarkScreenDirty();
}

static int HeldCloses = 0;  // close requests when the message came
// The window takes every key as the game's, and text input is always on.
void KeyUseChanged(KeyUse) {}

void HoldMessage() {
  if (!Live()) return;
  HeldCloses = CloseEvents;
  core::HoldOnScreen([] { return !Live() || CloseEvents != HeldCloses; });
}

void Shutdown(int exitCode) {
  stats::Write();
  terminal::Restore();
  audio::Shutdown();
  // Ending at once the desktop gets the window back from the X server or
  // compositor when the program is gone; an orderly end closes it, and
  // the display dying meanwhile ends the program there.
  X11EndingWith(exitCode);
  if (!core::EndNow) SDL_Quit();
}

}  // namespace backend

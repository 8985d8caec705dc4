#include "platform/sdl/x11_fd.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
static Display* Connection = nullptr;
static void (*Lost)() = nullptr;
#endif

int X11ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
    Connection = info.info.x11.display;
    return ConnectionNumber(Connection);
  }
#else
  (void)window;
#endif
  return -1;
}

bool X11EventsQueued() {
#if defined(SDL_VIDEO_DRIVER_X11)
  return !Connection || XEventsQueued(Connection, QueuedAlready) > 0;
#else
  return true;
#endif
}

void X11WatchConnection(void (*lost)()) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Connection) return;
  Lost = lost;
  // The default handler prints Xlib's own line; the game says it itself.
  XSetIOErrorHandler([](Display*) { return 0; });
  // Returning from the exit handler (libX11 1.7 and later) leaves the
  // connection closed and every later call on it without effect.
  XSetIOErrorExitHandler(Connection, [](Display*, void*) { if (Lost) Lost(); }, nullptr);
#else
  (void)lost;
#endif
}

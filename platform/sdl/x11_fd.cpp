#include "platform/sdl/x11_fd.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
static Display* Connection = nullptr;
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

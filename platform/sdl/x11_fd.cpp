#include "x11_fd.h"

#include <SDL_syswm.h>

int X11ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

bool X11EventsQueued(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  static Display* display = nullptr;
  if (!display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    display = info.info.x11.display;
  }
  return XEventsQueued(display, QueuedAlready) > 0;
#else
  (void)window;
  return true;
#endif
}

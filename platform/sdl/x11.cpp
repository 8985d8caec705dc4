#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(SDL_VIDEO_DRIVER_X11)
static Display* Connection = nullptr;
static Window GameWindow = 0;  // the window SDL made, on its connection
static void (*Lost)() = nullptr;
static int EndingWith = -1;
// The presenter's own connection, the window there, its image.
static Display* Own = nullptr;
static Window OwnWindow = 0;
static GC OwnGc = nullptr;
static Visual* OwnVisual = nullptr;
static int OwnDepth = 0;
static XImage* Image = nullptr;
static std::unique_ptr<uint32_t[]> Pixels;  // every pixel drawn before the first put
#endif

int X11ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
    Connection = info.info.x11.display;
    GameWindow = info.info.x11.window;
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
  XSetIOErrorHandler([](Display*) {
    if (EndingWith >= 0) _exit(EndingWith);
    return 0;
  });
  // Returning from the exit handler (libX11 1.7 and later) leaves the
  // connection closed and every later call on it without effect.
  XSetIOErrorExitHandler(Connection, [](Display*, void*) { if (Lost) Lost(); }, nullptr);
  if (Own) XSetIOErrorExitHandler(Own, [](Display*, void*) { if (Lost) Lost(); }, nullptr);
  // Xlib's default answer to an error is to end the program there and then,
  // the files unwritten. A window another program destroyed is the window
  // gone: the game ends in order and keeps its files. Any other error costs
  // the request it names, not the game.
  XSetErrorHandler([](Display*, XErrorEvent* e) {
    bool ours = e->resourceid == GameWindow || (OwnWindow && e->resourceid == OwnWindow);
    if (ours && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
      if (Lost) Lost();
    } else {
      static int told = 0;
      if (told++ < 3)
        std::fprintf(stderr, "tiefgrab: the X server refused a request (error %d, request %d.%d)\n", e->error_code,
                     e->request_code, e->minor_code);
    }
    return 0;
  });
#else
  (void)lost;
#endif
}

void X11EndingWith(int exitCode) {
#if defined(SDL_VIDEO_DRIVER_X11)
  EndingWith = exitCode;
#else
  (void)exitCode;
#endif
}

bool X11PresenterStart(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Own = XOpenDisplay(DisplayString(info.info.x11.display));
  if (!Own) return false;
  OwnWindow = info.info.x11.window;
  // The window's own visual, whichever SDL made it with: 8 bits a channel
  // in the order of our pixels. A DirectColor window gets a colour map of
  // straight ramps from SDL, so the same pixels show the same colours.
  XWindowAttributes a;
  if (!XGetWindowAttributes(Own, OwnWindow, &a) || a.depth < 24 ||
      (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor) || a.visual->red_mask != 0xFF0000 ||
      a.visual->green_mask != 0xFF00 || a.visual->blue_mask != 0xFF) {
    XCloseDisplay(Own);
    Own = nullptr;
    return false;
  }
  OwnVisual = a.visual;
  OwnDepth = a.depth;
  OwnGc = XCreateGC(Own, OwnWindow, 0, nullptr);
  return true;
#else
  (void)window;
  return false;
#endif
}

bool X11PresenterBuffer(int w, int h, uint8_t*& pixels, int& pitch) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Own || w <= 0 || h <= 0) return false;
  if (!Image || Image->width != w || Image->height != h) {
    if (Image) {
      Image->data = nullptr;  // ours, not Xlib's to free
      XDestroyImage(Image);
    }
    Pixels.reset(new uint32_t[size_t(w) * size_t(h)]);
    Image = XCreateImage(Own, OwnVisual, unsigned(OwnDepth), ZPixmap, 0, reinterpret_cast<char*>(Pixels.get()),
                         unsigned(w), unsigned(h), 32, w * 4);
    if (!Image) return false;
  }
  pixels = reinterpret_cast<uint8_t*>(Pixels.get());
  pitch = w * 4;
  return true;
#else
  (void)w, (void)h, (void)pixels, (void)pitch;
  return false;
#endif
}

void X11PresenterPut(const SDL_Rect* rects, int count) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Own || !Image) return;
  for (int i = 0; i < count; i++)
    XPutImage(Own, OwnWindow, OwnGc, Image, rects[i].x, rects[i].y, rects[i].x, rects[i].y, unsigned(rects[i].w),
              unsigned(rects[i].h));
  XFlush(Own);
#else
  (void)rects, (void)count;
#endif
}

/* The floor the game's window is measured against: plain Xlib, nothing of
 * the game's code, the least each of its waiting screens needs.
 *   floor_window MODE SECONDS
 *   blink    a text screen's blinking cursor: a wake at each of its flips
 *            (3.75 a second), the cursor's cell drawn anew
 *   quiet    a polling screen where nothing changes: a wake on every 20 ms
 *            slot of the time of day, the window's events taken
 *   drawing  quiet, and in every pass the changes of the play loop with
 *            its clock running: the hourglass's sand stream (one pixel
 *            column, 45 pixels, recoloured through the palette), and once
 *            a second the last digits of the time and points counters
 * Every change is converted through a 256-colour palette and scaled
 * (nearest neighbour, 320 x 200 to 960 x 720) into an image of the window
 * and put there. The window is 960 x 720, centred, as the game opens it;
 * its first frame is put whole at once: in every mode the program prints
 * nothing and ends after SECONDS. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

enum { W = 960, H = 720, SW = 320, SH = 200 };

static uint8_t Vram[SW * SH];
static uint8_t Palette[256][3];
static uint32_t Lut[256];
static uint32_t Pixels[W * H];
static Display* D;
static Window Win;
static GC Gc;
static XImage* Image;

static uint64_t Micros(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (uint64_t)t.tv_sec * 1000000u + (uint64_t)t.tv_nsec / 1000u;
}

static void SetColour(int i, int r, int g, int b) {
  Palette[i][0] = (uint8_t)r, Palette[i][1] = (uint8_t)g, Palette[i][2] = (uint8_t)b;
  Lut[i] = 0xFF000000u | (uint32_t)(r * 255 / 63) << 16 | (uint32_t)(g * 255 / 63) << 8 | (uint32_t)(b * 255 / 63);
}

/* The screen's pixels x0..x1, y0..y1 (inclusive) through the palette into
 * the window's image and to the window. */
static void Show(int x0, int y0, int x1, int y1) {
  int ox0 = x0 * W / SW, ox1 = (x1 + 1) * W / SW, oy0 = y0 * H / SH, oy1 = ((y1 + 1) * H + SH - 1) / SH;
  for (int oy = oy0; oy < oy1; oy++) {
    const uint8_t* row = Vram + (oy * SH / H) * SW;
    uint32_t* out = Pixels + oy * W;
    for (int ox = ox0; ox < ox1; ox++) out[ox] = Lut[row[ox * SW / W]];
  }
  XPutImage(D, Win, Gc, Image, ox0, oy0, ox0, oy0, (unsigned)(ox1 - ox0), (unsigned)(oy1 - oy0));
}

/* A seven-segment digit as the counters draw it, lit colour 99, unlit 100. */
static void Digit(int x0, int y0, int w, int value) {
  static const uint8_t lit[10] = {0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B, 0x7B, 0x25, 0x7F, 0x6F};
  const int seg[7][4] = {{1, 0, w - 1, 0}, {0, 1, 0, 3}, {w, 1, w, 3}, {1, 4, w - 1, 4},
                         {0, 5, 0, 7},     {w, 5, w, 7}, {1, 8, w - 1, 8}};
  for (int s = 0; s < 7; s++)
    for (int y = seg[s][1]; y <= seg[s][3]; y++)
      for (int x = seg[s][0]; x <= seg[s][2]; x++)
        Vram[(y0 + y) * SW + x0 + x] = (lit[value] >> s & 1) ? 99 : 100;
}

static void TakeEvents(void) {
  while (XPending(D)) {
    XEvent e;
    XNextEvent(D, &e);
  }
}

/* Waits until the monotonic moment, taking the window's events meanwhile. */
static void WaitUntil(uint64_t until) {
  for (;;) {
    uint64_t now = Micros(CLOCK_MONOTONIC);
    if (now >= until) return;
    struct timespec left = {(time_t)((until - now) / 1000000u), (long)((until - now) % 1000000u) * 1000};
    struct pollfd p = {ConnectionNumber(D), POLLIN, 0};
    if (ppoll(&p, 1, &left, NULL) > 0) TakeEvents();
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: floor_window blink|quiet|drawing SECONDS\n");
    return 2;
  }
  const int blink = strcmp(argv[1], "blink") == 0, drawing = strcmp(argv[1], "drawing") == 0;
  const uint64_t end = Micros(CLOCK_MONOTONIC) + (uint64_t)(atof(argv[2]) * 1e6);
  D = XOpenDisplay(NULL);
  if (!D) return 1;
  int screen = DefaultScreen(D);
  Visual* visual = DefaultVisual(D, screen);
  if (DefaultDepth(D, screen) != 24 || visual->red_mask != 0xFF0000) return 1;
  Win = XCreateSimpleWindow(D, RootWindow(D, screen), (DisplayWidth(D, screen) - W) / 2,
                            (DisplayHeight(D, screen) - H) / 2, W, H, 0, 0, 0);
  XStoreName(D, Win, "floor");
  XSelectInput(D, Win, StructureNotifyMask | ExposureMask | KeyPressMask | ButtonPressMask | PointerMotionMask);
  XMapWindow(D, Win);
  for (;;) {
    XEvent e;
    XNextEvent(D, &e);
    if (e.type == MapNotify) break;
  }
  Gc = XCreateGC(D, Win, 0, NULL);
  Image = XCreateImage(D, visual, 24, ZPixmap, 0, (char*)Pixels, W, H, 32, W * 4);
  for (int i = 0; i < 256; i++) SetColour(i, 0, 0, 0);
  SetColour(12, 63, 21, 21);
  SetColour(99, 63, 0, 0);
  SetColour(100, 20, 0, 0);
  /* The first frame: a line of the notice's colour over the first text row. */
  for (int x = 0; x < 200; x++) Vram[3 * SW + x] = (x % 3) ? 12 : 0;
  Show(0, 0, SW - 1, SH - 1);
  XFlush(D);
  if (drawing)
    for (int y = 95; y <= 138; y++) Vram[y * SW + 279] = (uint8_t)(139 + y % 3);
  int phase = 0, second = -1, cursorOn = 1;
  uint64_t nextFlip = Micros(CLOCK_MONOTONIC);
  while (Micros(CLOCK_MONOTONIC) < end) {
    if (blink) {
      nextFlip += 266667;
      WaitUntil(nextFlip);
      cursorOn = !cursorOn;
      for (int y = 14; y <= 15; y++)  /* the cursor's lines of the cell, in screen pixels of half height */
        for (int x = 0; x < 4; x++) Vram[(SH / 25 + y / 2) * SW + x] = cursorOn ? 12 : 0;
      Show(0, SH / 25 + 7, 3, SH / 25 + 7);
      XFlush(D);
      continue;
    }
    /* The next slot of 20 ms of the time of day. */
    struct timeval tv;
    gettimeofday(&tv, NULL);
    WaitUntil(Micros(CLOCK_MONOTONIC) + 20000 - (uint64_t)tv.tv_usec % 20000);
    if (!drawing) continue;
    phase = phase % 3 + 1;
    for (int i = 0; i < 3; i++)
      if (i == phase - 1)
        SetColour(139 + i, 40 - i, 30 - i, 0);
      else
        SetColour(139 + i, 15, 0, 15);
    Show(279, 95, 279, 138);
    gettimeofday(&tv, NULL);
    if ((int)(tv.tv_sec % 60) != second) {
      second = (int)(tv.tv_sec % 60);
      Digit(298, 22, 7, second % 10);
      Digit(299, 36, 7, (9 - second % 10));
      Show(298, 22, 305, 30);
      Show(299, 36, 306, 44);
    }
    XFlush(D);
  }
  XCloseDisplay(D);
  return 0;
}

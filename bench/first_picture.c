/* Launch to first picture, as a person sees it: starts a program and looks
 * at the screen every half millisecond until a pixel of the notice's
 * light red (255, 85, 85, or near it) shows in the area given; prints the
 * milliseconds from the launch, then ends the program (SIGTERM).
 *   first_picture X Y W H PROGRAM [ARGUMENTS...]
 * Prints "none" when nothing showed within five seconds. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int Shows(XImage* image) {
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned r = (unsigned)(p >> 16 & 255), g = (unsigned)(p >> 8 & 255), b = (unsigned)(p & 255);
      if (r > 200 && g > 60 && g < 110 && b > 60 && b < 110) return 1;
    }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: first_picture X Y W H PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  int x = atoi(argv[1]), y = atoi(argv[2]);
  unsigned w = (unsigned)atoi(argv[3]), h = (unsigned)atoi(argv[4]);
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window root = DefaultRootWindow(d);
  double launched = Seconds(), launched_s = launched;
  pid_t child = fork();
  if (child == 0) {
    char launched[32];
    snprintf(launched, sizeof launched, "%.0f", launched_s * 1e9);
    setenv("TIEFGRAB_LAUNCHED_NS", launched, 1);
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  double seen = -1;
  while (Seconds() - launched < 5) {
    XImage* image = XGetImage(d, root, x, y, w, h, AllPlanes, ZPixmap);
    double now = Seconds();
    if (image) {
      int shows = Shows(image);
      XDestroyImage(image);
      if (shows) {
        seen = now;
        break;
      }
    }
    if (waitpid(child, NULL, WNOHANG) == child) {
      child = 0;
      break;
    }
    struct timespec pause = {0, 500000};
    nanosleep(&pause, NULL);
  }
  if (seen >= 0)
    printf("%.1f\n", (seen - launched) * 1000);
  else
    printf("none\n");
  fflush(stdout);
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
  }
  XCloseDisplay(d);
  return 0;
}

// The file descriptor of a window's X11 display connection, or -1 when the
// window is not on X11. Apart, because Xlib's names clash with ours.
#pragma once
#include <SDL.h>

int X11ConnectionFd(SDL_Window* window);

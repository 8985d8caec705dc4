// A window's X11 display connection: its file descriptor (-1 when the
// window is not on X11), and whether events wait in Xlib's queue already.
// Apart, because Xlib's names clash with ours.
#pragma once
#include <SDL.h>

// Finds the window's connection; the query below asks that connection.
int X11ConnectionFd(SDL_Window* window);
bool X11EventsQueued();

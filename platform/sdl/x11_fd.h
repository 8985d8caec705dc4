// A window's X11 display connection: its file descriptor (-1 when the
// window is not on X11), whether events wait in Xlib's queue already, and
// what happens when the connection breaks. Apart, because Xlib's names
// clash with ours.
#pragma once
#include <SDL.h>

// Finds the window's connection; the calls below ask that connection.
int X11ConnectionFd(SDL_Window* window);
bool X11EventsQueued();
// When the connection breaks (the X server ended: a logout, a crash),
// Xlib ends the program by default. Instead lost() is called and the
// program goes on without the display.
void X11WatchConnection(void (*lost)());

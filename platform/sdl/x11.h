// A window's X11 display connection: its file descriptor (-1 when the
// window is not on X11), whether events wait in Xlib's queue already, what
// happens when the connection breaks, and the frames sent to the window on
// a connection of our own. Apart, because Xlib's names clash with ours.
#pragma once
#include <SDL.h>

// Finds the window's connection; the calls below ask that connection.
int X11ConnectionFd(SDL_Window* window);
bool X11EventsQueued();
// When the connection breaks (the X server ended: a logout, a crash),
// Xlib ends the program by default. Instead lost() is called and the
// program goes on without the display.
void X11WatchConnection(void (*lost)());
// The program is ending with this exit code: its files are written, so a
// connection that breaks now ends it at once (a logout in the middle of
// closing the window would leave Xlib waiting on the dead connection).
void X11EndingWith(int exitCode);

// Frames without a round trip: the window's pixels are ours and go to the
// X server with XPutImage on a second connection, flushed, never synced (a
// shared-memory image would have to wait for the server to finish reading
// it). False when the window is not on X11 or its pixels are not 8 bits a
// channel in ARGB order (a 16-bit or 30-bit display): SDL presents there.
bool X11PresenterStart(SDL_Window* window);
// The buffer for a window of w x h (made anew when the size changed).
bool X11PresenterBuffer(int w, int h, uint8_t*& pixels, int& pitch);
void X11PresenterPut(const SDL_Rect* rects, int count);

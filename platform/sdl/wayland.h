// What the Wayland display the window would open on offers, asked before
// SDL starts on it: SDL 2.26 ends with a crash on a compositor without a
// seat (no pointer, no keyboard: a headless one, a kiosk).
#pragma once

// The environment's value of NAME, or null where it is unset or empty.
const char* Named(const char* name);
// SDL may end on Wayland: it is asked to, or a Wayland display is named
// (SDL tries it when X11 does not answer); and may take X11.
bool WaylandMayBeTried();
bool X11MayBeTried();
// The compositor answers and offers a seat; false also when it does not
// answer (SDL then says why itself).
bool WaylandSeatOffered(bool& answered);

// Playing without a window: the console in the terminal the game was
// started from, keys from stdin.
#pragma once

namespace terminal {

// Turns the game to the terminal (why: the reason, for stderr).
void Enter(const char* why);
// Takes the keys stdin has, as many as the key buffer takes, waiting up to
// timeoutMs for the first; a line end is Enter. Once the input has ended, an Enter arrives every 50 ms, so
// that a waiting start-up goes on. True when a key arrived.
bool ReadKeys(int timeoutMs);
// The terminal as it was before the game.
void Restore();

}  // namespace terminal

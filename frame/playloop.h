// The play loop: one game, from the first pass to the pass that decides it
// or ends it (the clock and the end-of-game flags are in game/state.h).
#pragma once

void PlayGame();

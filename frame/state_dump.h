#pragma once
#include <string>
// The game state as JSON for the headless runner, keys named as the
// game's variables.
void WriteGameState(std::string& out);

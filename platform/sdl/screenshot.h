// A picture of the screen as the player sees it, at 4:3 (1280 x 960,
// sharply scaled), saved in the player's pictures folder. The game notices
// nothing of it.
#pragma once

namespace screenshot {
void Save();
}

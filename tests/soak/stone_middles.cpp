// The mouse positions that hit each stone, from the game's own layout, for
// the scripts that click stones: "x y mouseX mouseY" a line.
#include <cstdio>

#include "display/layout.h"

int main() {
  for (int y = 1; y <= 10; y++)
    for (int x = 1; x <= 10; x++) {
      auto m = layout::StoneMiddle(x, y);
      std::printf("%d %d %d %d\n", x, y, m.x, m.y);
    }
}

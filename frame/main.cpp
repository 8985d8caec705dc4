// The windowed program's entry: the command line a desktop program has,
// then the game, which itself takes no arguments.
#include <cstdio>
#include <cstring>

#include "frame/frame.h"
#include "platform/machine.h"

static void Usage(FILE* out) {
  std::fputs(
      "Usage: tiefgrab [--fullscreen]\n"
      "Tiefgrab, three-dimensional mine search in a cube of stones.\n"
      "Keeps KWB.DAT (settings) and KWB.Hai (highscores) in the current folder\n"
      "and needs the intro picture KWB.PIC there.\n"
      "\n"
      "  --fullscreen  start in fullscreen (Alt+Enter switches while playing)\n"
      "  --help        show this help and end\n"
      "  --version     show the version and end\n",
      out);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tiefgrab %s\n", TIEFGRAB_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--fullscreen") == 0) {
      machine::PreferFullscreen();
      continue;
    }
    std::fprintf(stderr, "tiefgrab: unknown option %s (see tiefgrab --help)\n", argv[i]);
    return 2;
  }
  return TiefgrabMain();
}

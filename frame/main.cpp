// The windowed program's entry: the command line a desktop program has,
// then the game, which itself takes no arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "platform/machine.h"
#include "platform/replay.h"

static void Usage(FILE* out) {
  std::fputs(
      "Usage: tiefgrab [--fullscreen] [--record FILE | --replay FILE]\n"
      "Tiefgrab, three-dimensional mine search in a cube of stones.\n"
      "Keeps KWB.DAT (settings) and KWB.Hai (highscores) in the current folder\n"
      "and needs the intro picture KWB.PIC there.\n"
      "\n"
      "  --fullscreen     start in fullscreen (Alt+Enter switches while playing)\n"
      "  --record FILE    keep a recording of the run in FILE\n"
      "  --replay FILE    show a recorded run at its pace (a key ends it)\n"
      "  --help           show this help and end\n"
      "  --version        show the version and end\n",
      out);
}

int main(int argc, char** argv) {
  // Null means the option was not given. A repeated option overwrites the earlier name, so the
  // last one counts.
  const char* record = nullptr;
  const char* replay = nullptr;
  // Options act in order, and the first --help, --version or error ends the run, so whatever
  // follows it is not looked at.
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
    if (std::strcmp(argv[i], "--record") == 0 || std::strcmp(argv[i], "--replay") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tiefgrab: %s needs a file (see tiefgrab --help)\n", argv[i]);
        return 2;
      }
      // The reference picks the variable to fill, and ++i steps over the name so that the loop
      // does not read it as an option. The name is not examined: "--record --help" takes --help as
      // the file.
      const char*& file = std::strcmp(argv[i], "--record") == 0 ? record : replay;
      file = argv[++i];
      continue;
    }
    std::fprintf(stderr, "tiefgrab: unknown option %s (see tiefgrab --help)\n", argv[i]);
    return 2;
  }
  if (record && replay) {
    std::fprintf(stderr, "tiefgrab: a replay is not recorded again (see tiefgrab --help)\n");
    return 2;
  }
  std::string error;
  // The check above leaves at most one name set, so at most one of these calls runs. It does so
  // before the game starts, and a failure ends with status 2.
  if ((record && !replay::Record(record, TIEFGRAB_VERSION, error)) ||
      (replay && !replay::Load(replay, TIEFGRAB_VERSION, error))) {
    std::fprintf(stderr, "tiefgrab: %s\n", error.c_str());
    return 2;
  }
  return TiefgrabMain();
}

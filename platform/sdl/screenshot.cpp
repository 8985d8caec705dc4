/*
 * Renders the screen at 1280 x 960 and writes it as a PNG named after the local time. Save looks
 * up the folder, creates what is missing of it, then picks a free name; the outcome is told on
 * stderr.
 */
#include "platform/sdl/screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/png.h"
#include "platform/render.h"

namespace screenshot {

// The pictures folder as the desktop names it (XDG user dirs), else
// ~/Pictures.
static std::string PicturesFolder() {
  const char* home = std::getenv("HOME");
  std::string h = home ? home : ".";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dirs = (config && *config ? std::string(config) : h + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
    // With a home of /home/me, a quoted $HOME/Bilder is cut out here and becomes /home/me/Bilder
    // below; a value that is still not an absolute path is passed over.
    std::string v = line.substr(key.size(), line.size() - key.size() - 1);
    if (v.rfind("$HOME", 0) == 0) v = h + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return h + "/Pictures";
}

static void MakeFolders(const std::string& path) {
  // For /a/b this makes /a, then /a/b; mkdir fails on a folder that exists already, and that is
  // ignored.
  for (size_t i = 1; i <= path.size(); i++)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

void Save() {
  const int W = 1280, H = 960;
  std::vector<uint8_t> rgb = render::PictureRgb(W, H, true);
  std::string folder = PicturesFolder();
  MakeFolders(folder);
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string file = folder + "/tiefgrab-" + stamp + ".png";
  struct stat st;
  // A second picture within the same second gets -2, the next -3, so the earlier ones stay.
  for (int n = 2; stat(file.c_str(), &st) == 0; n++)
    file = folder + "/tiefgrab-" + stamp + "-" + std::to_string(n) + ".png";
  if (png::WriteRgb(file, rgb, W, H))
    std::fprintf(stderr, "tiefgrab: screenshot saved as %s\n", file.c_str());
  else
    std::fprintf(stderr, "tiefgrab: the screenshot could not be saved in %s\n", folder.c_str());
}

}  // namespace screenshot

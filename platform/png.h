// Pictures as PNG files: the headless runner's dumps, the icons and the
// window's screenshots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace png {
// RGB rows, three bytes a pixel; false when the file cannot be written.
bool WriteRgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);
}  // namespace png

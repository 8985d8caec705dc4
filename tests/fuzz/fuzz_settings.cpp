// KWB.DAT as it may come: whatever its bytes, the settings are sane.
#include <cstdlib>

#include "dialogs/settings.h"
#include "game/cube.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseSettings(std::vector<uint8_t>(data, data + size));
  bool sane = DimX >= 1 && DimX <= 10 && DimY >= 1 && DimY <= 10 && DimZ >= 1 && DimZ <= 10 && MinePercent >= 1 &&
              MinePercent <= 8 && MineTarget() >= 2 && AcceptableLayerKey(KeyDeeper) && AcceptableLayerKey(KeyHigher);
  if (!sane) std::abort();
  // What the game writes back reads the same.
  auto bytes = SettingsFileBytes();
  auto x = DimX, y = DimY, z = DimZ;
  auto p = MinePercent;
  auto d = KeyDeeper, h = KeyHigher;
  ParseSettings(bytes);
  if (x != DimX || y != DimY || z != DimZ || p != MinePercent || !(d == KeyDeeper) || !(h == KeyHigher)) std::abort();
  return 0;
}

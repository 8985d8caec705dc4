// KWB.PIC as it may come: shown when it holds 64,000 bytes, refused when
// it is shorter, never read beyond the screen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "intro/intro.h"

static char name[] = "/tmp/fuzz-picture-XXXXXX";
static void RemoveFile() { unlink(name); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = [] {
    int f = mkstemp(name);
    if (f >= 0) std::atexit(RemoveFile);  // no file left behind
    return f;
  }();
  if (fd < 0) return 0;
  FILE* w = std::fopen(name, "wb");
  // Grow small inputs to around the picture size (63,995 to 64,004 bytes),
  // so both sides of 64,000 are met.
  std::vector<uint8_t> bytes(data, data + size);
  if (!bytes.empty() && bytes[0] & 1) bytes.resize(63995 + bytes[0] % 10, bytes.size() > 1 ? bytes[1] : 0);
  std::fwrite(bytes.data(), 1, bytes.size(), w);
  std::fclose(w);
  std::vector<uint8_t> screen(64000 + 16, 0xEE);
  FILE* f = OpenPicture(name);
  if (!f) std::abort();
  bool ok = ReadPictureBlocks(f, screen.data());
  std::fclose(f);
  if (ok != (bytes.size() >= 64000)) std::abort();
  for (int i = 64000; i < 64016; i++)
    if (screen[size_t(i)] != 0xEE) std::abort();
  if (ok && std::memcmp(screen.data(), bytes.data(), 64000) != 0) std::abort();
  return 0;
}

// The headless runner's script parser: any bytes parse or are refused
// with a line number, never a crash.
#include <cstdlib>

#include "platform/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<script::Command> commands;
  std::string error;
  int line = 0;
  bool ok = script::Parse(std::string(reinterpret_cast<const char*>(data), size), commands, error, line);
  if (!ok && (line < 1 || error.empty())) std::abort();
  return 0;
}

// What else the DOS machine gave the game: heap blocks and the largest
// free one, the random generator, the Ctrl-Break vector, the program's
// end and its close requests.
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/sysinfo.h>
#endif

#include "platform/machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/dosfiles.h"
#include "platform/replay.h"
#include "platform/speaker.h"

namespace machine {

static size_t maxAvailOverride = 0;
// A flag of its own, so that a script can set the free memory to 0 as well.
static bool maxAvailSet = false;

void SetMaxAvail(size_t bytes) {
  maxAvailOverride = bytes;
  maxAvailSet = true;
}

static size_t MachineMaxAvail() {
  if (maxAvailSet) return maxAvailOverride;
#ifdef __EMSCRIPTEN__
  // A page's memory grows up to the engine's limit.
  return emscripten_get_heap_max() - emscripten_get_heap_size();
#else
  struct sysinfo info;
  if (sysinfo(&info) == 0) {
    unsigned long long free = (unsigned long long)info.freeram * info.mem_unit;
    // Capped at 2 GB less one byte, which is also the answer when the system gives none.
    if (free > 0x7FFFFFFFull) free = 0x7FFFFFFFull;
    return size_t(free);
  }
  return 0x7FFFFFFF;
#endif
}

// A replay answers with the recorded figure, and a live run hands its reading to replay. GetMem
// asks here as well, so its calls are part of what is recorded.
size_t MaxAvail() {
  if (replay::Playing()) return replay::PlayMemory();
  size_t bytes = MachineMaxAvail();
  replay::NoteMemory(bytes);
  return bytes;
}

void* GetMem(size_t size) {
  void* p = nullptr;
  // malloc may return null for zero bytes, which would look like a full heap, so one byte is asked
  // for instead.
  if (size <= MaxAvail()) p = std::malloc(size ? size : 1);
  if (!p) dosfiles::RunError(dosfiles::HeapOverflow, "Speicher anfordern", "");
  return p;
}

void FreeMem(void* p) { std::free(p); }

static uint32_t randSeed = 0;

void SetRandSeed(uint32_t seed) { randSeed = seed; }

void Randomize() {
  core::EnsureStarted();
  if (replay::Playing()) {
    randSeed = replay::PlaySeed();
    return;
  }
  uint64_t us = backend::TimeOfDayMicros();
  // Under the headless backend the time of day is virtual, so the seed follows from the script's
  // clock line and the virtual time gone by.
  randSeed = uint32_t(us / 10000) * 2654435761u ^ uint32_t(us);
  replay::NoteSeed(randSeed);
}

// Steps the seed modulo 2^32 and scales it to 0..n-1 by the upper half of the product: a new seed
// of 0x80000000 with n = 6 gives 3. With n = 0 the seed does not move.
unsigned Random(unsigned n) {
  if (n == 0) return 0;
  randSeed = randSeed * 134775813u + 1u;
  return unsigned((uint64_t(randSeed) * n) >> 32);
}

// Ctrl-Break.
void StartupBreakHandler() {}
// Holds the empty start handler from the beginning, so a caller that saves the vector and later
// puts it back also brings back the old SIGINT handling.
static InterruptHandler breakVector = StartupBreakHandler;
static bool sigintIgnored = false;
static void (*previousSigint)(int) = SIG_DFL;

InterruptHandler GetIntVec(int number) {
  return number == 0x1B ? breakVector : nullptr;
}

void SetIntVec(int number, InterruptHandler handler) {
  if (number != 0x1B) return;
  breakVector = handler;
  // A replay is no game: Ctrl+C ends it.
  bool ignore = handler != StartupBreakHandler && !replay::Playing();
  // Only the first change to ignoring saves the old handling; a second handler installed on top
  // would otherwise save SIG_IGN in its place.
  if (ignore && !sigintIgnored) {
    previousSigint = std::signal(SIGINT, SIG_IGN);
    sigintIgnored = true;
  } else if (!ignore && sigintIgnored) {
    std::signal(SIGINT, previousSigint);
    sigintIgnored = false;
  }
}

// The order matters: the state is still whole when Shutdown runs the exit hook, and stdout is
// flushed by hand because _Exit does not do it.
void Halt(int code) {
  code = replay::Halting(code);
  core::RestoreBreakHandling();
  speaker::NoSound();
  std::fflush(stdout);
  backend::Shutdown(code);
  std::_Exit(code);
}

void HaltWithMessage(int code) {
  // Held off first, or a close request during the wait could throw past the call to Halt.
  core::HoldCloseRequests(true);
  backend::HoldMessage();
  Halt(code);
}

bool ClosePending() { return core::CloseRequested.load(); }

void HoldCloseRequests(bool hold) { core::HoldCloseRequests(hold); }

void CheckCloseRequest() {
  if (replay::Playing()) return replay::CheckPlayer();
  if (core::CloseInterrupts()) {
    // Noted before the throw, since nothing after it runs.
    replay::NoteClose();
    throw CloseRequest{};
  }
}

static bool fullscreen = false;
void PreferFullscreen() { fullscreen = true; }
bool FullscreenPreferred() { return fullscreen; }

static StateWriter stateWriter = nullptr;
void SetStateWriter(StateWriter writer) { stateWriter = writer; }
// With no writer registered the string stays as it was, so the runner's state dump is an empty
// file.
void WriteState(std::string& out) {
  if (stateWriter) stateWriter(out);
}

}  // namespace machine

namespace core {
void RestoreBreakHandling() { machine::SetIntVec(0x1B, machine::StartupBreakHandler); }
}  // namespace core

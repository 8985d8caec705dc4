/*
 * Runs the game without a window, on a virtual clock that starts at zero and moves only when a
 * wait or PassTime advances it. The headless functions let a runner steer that clock and supply
 * input through handlers; the backend functions answer the platform code from the same static
 * state.
 */
#include <algorithm>
#include <cstdio>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/png.h"
#include "platform/render.h"
#include "platform/headless/headless.h"

namespace headless {

static uint64_t vnow = 0;
static uint64_t heldUp = 0;  // of vnow, the time other programs had the machine
// Noon, in microseconds since midnight.
static uint64_t startTimeOfDay = 12ull * 3600 * 1000000;
static DueHandler dueHandler = nullptr;
static NextTimeHandler nextHandler = nullptr;
static std::vector<SpeakerChange> speakerLog;
static void (*exitHook)(int) = nullptr;
static bool keepLog = true;
void KeepSpeakerLog(bool keep) { keepLog = keep; }

void SetHandlers(DueHandler due, NextTimeHandler next) {
  dueHandler = due;
  nextHandler = next;
}
void SetStartTimeOfDay(uint64_t micros) { startTimeOfDay = micros; }
uint64_t VirtualNow() { return vnow; }
void PassTime(uint64_t micros, bool working) {
  vnow += micros;
  // Time not worked counts in NowMicros but not in WorkMicros, so the pacing's Schedule does not
  // take it for the program's own computing.
  if (!working) heldUp += micros;
}
const std::vector<SpeakerChange>& SpeakerLog() { return speakerLog; }
uint64_t FramesPresented() { return core::FramesPresented; }
void SetExitHook(void (*hook)(int)) { exitHook = hook; }

std::vector<uint8_t> ScreenPicture(int& width, int& height) {
  width = 960;
  height = 720;
  return render::PictureRgb(width, height, render::BlinkOnAt(vnow));
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  return png::WriteRgb(path, rgb, width, height);
}

}  // namespace headless

namespace backend {

void Start() { core::MouseDriverPresent = true; }
const char* Name() { return "headless"; }
bool HasDisplay() { return true; }
bool HasPointer() { return true; }
uint64_t NowMicros() { return headless::vnow; }
uint64_t WorkMicros() { return headless::vnow - headless::heldUp; }
// Wraps at midnight: a start at 23:59:59 reads 00:00:01 two seconds later.
uint64_t TimeOfDayMicros() { return (headless::startTimeOfDay + headless::vnow) % (86400ull * 1000000); }

void Pump() {
  if (headless::dueHandler) headless::dueHandler();
}

// Virtual time: the script's input due now, else the clock jumps to the
// next thing the script does, up to the time asked.
bool WaitForInput(uint64_t micros) {
  if (headless::dueHandler && headless::dueHandler()) return true;
  uint64_t next = headless::vnow + micros;
  // An overdue script time must not turn the clock back. At 1000 with 500 asked, a next time of
  // 1200 gives 1200, while 900 gives 1000, which the next line makes 1001 so that a waiting loop
  // still gets on.
  if (headless::nextHandler) next = std::min(next, std::max(headless::vnow, headless::nextHandler()));
  if (next <= headless::vnow) next = headless::vnow + 1;
  headless::vnow = next;
  return headless::dueHandler ? headless::dueHandler() : false;
}

void PresentFrame() { core::FramePresented(); }

void SpeakerChange(uint32_t divisor, unsigned hz, uint64_t at) {
  // The entry takes the time first and the divisor last, unlike the parameters.
  if (headless::keepLog) headless::speakerLog.push_back({at, hz, divisor});
}

void WarpPointer(int, int) {}
void HoldMessage() {}
void KeyUseChanged(KeyUse) {}
void FileReplaced(const std::string&, const std::vector<uint8_t>&) {}
bool FilesHeldElsewhere() { return false; }
void ModeChanged() {}

void Shutdown(int code) {
  // Without a hook this simply returns.
  if (headless::exitHook) headless::exitHook(code);
}

}  // namespace backend

// The page backend: the game in a canvas of the page, keys and the pointer
// from the page's events, the speaker as a WebAudio square wave, and
// KWB.DAT and KWB.Hai kept in the browser's localStorage as well as in the
// program's folder. A wait hands control back to the browser: the program
// is suspended there and resumed when the time is up or input arrives.
// The page's own side is platform/web/page.js.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/replay.h"

// The page's side, in page.js.
EM_JS(double, page_now_ms, (), { return performance.now(); });
EM_JS(double, page_day_ms, (), { return Page.dayMs(); });
EM_JS(int, page_next_event, (int* a, int* b), { return Page.nextEvent(a, b); });
EM_ASYNC_JS(void, page_wait, (double ms, int wakeOnInput), { await Page.wait(ms, wakeOnInput); });
EM_JS(void, page_put, (uint8_t* pixels, int w, int h, const int* rects, int count),
      { Page.put(pixels, w, h, rects, count); });
EM_JS(void, page_tone, (double when, double hz, int requestedHz), { Page.tone(when, hz, requestedHz); });
EM_JS(void, page_store, (const char* name, const uint8_t* data, int size), { Page.store(name, data, size); });
EM_JS(void, page_ended, (int code), { Page.ended(code); });
// The program has ended: it stays suspended for good (the page shows that
// it ended), so that no exit unwinds through the page's event handlers.
EM_ASYNC_JS(void, page_rest, (), { await new Promise(function () {}); });
EM_JS(void, page_mode, (int graphics), { Page.mode(graphics); });
EM_JS(void, page_key_use, (int use, const char* line), { Page.keyUse(use, UTF8ToString(line)); });
EM_JS(int, page_closing, (), { return Page.closing ? 1 : 0; });
EM_JS(int, page_files_held, (), { return Page.filesHeld ? 1 : 0; });

namespace {

// Event kinds, as page.js queues them (its names of the same numbers).
enum Event { NoEvent, KeyChar, KeyExtended, KeyText, PointerMove, PointerButtons, CloseRequest };

double StartMs = 0;
uint64_t Skipped = 0;  // time run through without waiting while the page closes
bool LastBlinkOn = true;
bool FullRedraw = true;
// The frame is composed at the screen's own pixels (320 x 200, or the
// text screen's 640 x 400); the page enlarges it, so that a frame costs
// the same on a phone and on a 4K screen.
std::vector<uint8_t> Frame(size_t(render::TextPixelWidth) * render::TextPixelHeight * 4);
int CloseEvents = 0;

uint64_t Now() { return uint64_t((page_now_ms() - StartMs) * 1000.0) + Skipped; }

// The page is going away (closed, reloaded): the game ends in order at
// once, its waits run through, nothing more is shown or sounded.
bool Closing() { return page_closing() != 0; }

// Takes every queued event; true when one of them was input.
bool TakeEvents() {
  bool input = false;
  int a = 0, b = 0;
  for (int kind; (kind = page_next_event(&a, &b)) != NoEvent;) {
    switch (kind) {
      case KeyChar: core::PushKey(uint8_t(a)); input = true; break;
      case KeyExtended: core::PushExtendedKey(uint8_t(a)); input = true; break;
      case KeyText:
        // A character the DOS keyboard could not give is no key.
        if (int c = cp437::FromUnicode(uint32_t(a)); c >= 32) core::PushKey(uint8_t(c));
        input = true;
        break;
      case PointerMove: core::SetPointer(a, b); input = true; break;
      case PointerButtons:
        core::SetPointer(a >> 16, a & 0xFFFF);
        core::SetButtons(b);
        input = true;
        break;
      case CloseRequest:
        core::CloseRequested = true;
        CloseEvents++;
        input = true;
        break;
      default: break;
    }
  }
  return input;
}

void CheckBlink() { render::FollowBlink(Now(), LastBlinkOn); }

}  // namespace

namespace backend {

void Start() {
  StartMs = page_now_ms();
  core::MouseDriverPresent = true;
  replay::KeepSpeakerLog(true);  // for the test hook
}

const char* Name() { return "page"; }
bool HasDisplay() { return true; }
bool HasPointer() { return true; }
uint64_t NowMicros() { return Now(); }
uint64_t WorkMicros() { return Now(); }  // a page has no clock of its own time on the processor
uint64_t TimeOfDayMicros() {
  return (uint64_t(page_day_ms() * 1000.0) + Skipped) % (86400ull * 1000000);
}

void Pump() {
  TakeEvents();
  CheckBlink();
}

bool WaitForInput(uint64_t left) {
  if (Closing()) {
    // No time is left to wait in: the time passes at once.
    Skipped += left;
    TakeEvents();
    return false;
  }
  page_wait(double(left) / 1000.0, 1);
  bool input = TakeEvents();
  CheckBlink();
  return input;
}

void PresentFrame() {
  if (Closing()) {
    core::FramePresented();
    return;
  }
  static std::vector<render::Rect> rects;
  rects.clear();
  const int w = core::GraphicsMode ? 320 : render::TextPixelWidth;
  const int h = core::GraphicsMode ? 200 : render::TextPixelHeight;
  render::ComposeChanges(Frame.data(), w * 4, {0, 0, w, h}, FullRedraw, LastBlinkOn, true, rects);
  if (FullRedraw) rects.assign(1, render::Rect{0, 0, w, h});
  FullRedraw = false;
  if (!rects.empty()) page_put(Frame.data(), w, h, &rects[0].x, int(rects.size()));
  core::FramePresented();
}

void SpeakerChange(uint32_t divisor, unsigned requestedHz, uint64_t at) {
  if (Closing()) return;
  page_tone(double(at) / 1e6, divisor ? 1193182.0 / divisor : 0.0, int(divisor ? requestedHz : 0));
}

// Two tabs would overwrite each other's files in the one localStorage.
bool FilesHeldElsewhere() { return page_files_held() != 0; }

void FileReplaced(const std::string& name, const std::vector<uint8_t>& data) {
  page_store(name.c_str(), data.data(), int(data.size()));
}

// A page cannot move the pointer: the game's cursor stays where it was
// put until the pointer moves, and then is under the pointer again, so
// that a click always lands where the player sees the cursor.
void WarpPointer(int, int) {}

void ModeChanged() {
  page_mode(core::GraphicsMode ? 1 : 0);
  FullRedraw = true;
  core::MarkScreenDirty();
}

static int HeldCloses = 0;  // close requests when the message came
void HoldMessage() {
  HeldCloses = CloseEvents;
  core::HoldOnScreen([] { return Closing() || CloseEvents != HeldCloses; });
}

// The page shows a text field for a name (the phone's keyboard), starting
// with what the keys typed ahead make of it, and gives the browser's own
// keys to the game while a layer key is chosen.
void KeyUseChanged(KeyUse use) {
  std::string line;
  if (use == KeyUse::Line) {
    TakeEvents();
    for (size_t i = 0; i < core::Keys.size(); i++) {
      if (core::Keys[i] == 0)
        i++;  // an extended key and its scan code
      else if (console::EditLine(line, core::Keys[i]))
        break;
    }
  }
  page_key_use(int(use), cp437::ToUtf8(line).c_str());
}

void Shutdown(int exitCode) {
  page_ended(exitCode);
  page_rest();
}

}  // namespace backend

// The character a typed code point gives the game, 0 for none (the page's
// name field keeps only what the game takes).
extern "C" EMSCRIPTEN_KEEPALIVE int tiefgrab_cp437(int codePoint) {
  int c = cp437::FromUnicode(uint32_t(codePoint));
  return c >= 32 ? c : 0;
}

// The test hook's view of the game: the state as the headless runner
// writes it, and the speaker's changes of a recorded or replayed run as
// its "sound" dump does (ms and Hz a line).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tiefgrab_state() {
  static std::string out;
  out.clear();
  machine::WriteState(out);
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tiefgrab_speaker_log() {
  static std::string out;
  out.clear();
  for (auto [ms, hz] : replay::SpeakerLog()) out += std::to_string(ms) + " " + std::to_string(hz) + "\n";
  return out.c_str();
}

// Recording a run and playing it again (platform/replay.h). Both sides
// follow the same clock: every call has a moment expected of it from the
// calls before (platform/replay_format.h says how); a recorded call that
// gave the answer expected of it at that moment is only counted, the
// others are kept with their answers and, where it was late or early, the
// correction of their moment. The recording is written in chunks, at
// least every few seconds, so a crash or a kill keeps all but the last.
#include "platform/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/backend.h"
#include "platform/core.h"
#include "platform/dosfiles.h"
#include "platform/machine.h"
#include "platform/replay_format.h"

namespace replay {

using namespace replayformat;

namespace {

enum class Mode { Off, Record, Play };
Mode mode = Mode::Off;
std::string filePath;
uint64_t origin = 0;  // the backend's clock at the start

// What both sides follow: the moments expected of the calls and the
// answers a quiet call gives.
struct Track {
  uint64_t moment = 0;  // of the last call
  uint64_t drawn = 0;   // the drawing time charged since
  // Of that, what the machine has not waited for yet: drawing is paid for
  // at the next wait, at a speaker change, or by itself once it adds up to
  // a frame. A call that does not wait comes before the rest is paid.
  uint64_t unpaid = 0;
  uint32_t drawingPoints = 0;
  // The clock: the hundredths read, counted on from the start's midnight,
  // and the time of day (µs, counted on likewise) at moment 0.
  int64_t hundredths = 0;
  int64_t offset = 0;
  uint32_t delta = 2;  // the last advance
  // The passes of the polling loops: a mouse read and a clock read in the
  // pass so far, and the key tests that found no key in a row.
  bool mouseInPass = false, clockInPass = false;
  int idleKeyTests = 0;
  uint16_t buttons = 0, x = 0, y = 0;
} T;

uint32_t TimeOfDay() { return uint32_t(T.hundredths % HundredthsPerDay); }

void StartClock(uint64_t timeOfDayMicros) {
  T.offset = int64_t(timeOfDayMicros);
  T.hundredths = T.offset / 10000;
}

// A clock read at the start of the hundredth it read.
uint64_t ExpectedClock(uint32_t delta) {
  int64_t m = (T.hundredths + delta) * 10000 - T.offset;
  return m < 0 ? 0 : uint64_t(m);
}
uint64_t ExpectedOther(uint64_t wait = 0) { return T.moment + T.drawn + wait; }
uint64_t ExpectedAtOnce() { return T.moment + T.drawn - T.unpaid; }

// The pass slot (20 ms of the time of day) after the last call and the
// drawing since.
uint64_t NextSlot() {
  uint64_t from = ExpectedOther();
  int64_t into = ((T.offset + int64_t(from)) % 20000 + 20000) % 20000;
  return from + uint64_t(20000 - into);
}

// A mouse read after one in the same pass waits for the pass's slot; a
// third key test in a row that finds no key waits 20 ms.
uint64_t ExpectedMouse() { return T.mouseInPass ? NextSlot() : ExpectedAtOnce(); }
bool KeyTestWaits(bool pressed) { return !pressed && T.idleKeyTests == 2; }
uint64_t ExpectedKeyTest(bool pressed) { return KeyTestWaits(pressed) ? ExpectedOther(20000) : ExpectedAtOnce(); }

// A wait of the game's own (a Delay, a key read waiting for a key) ends
// the pass; a pass's own wait also ends the key tests in a row.
void WaitEnded() { T.mouseInPass = T.clockInPass = false; }
void PassEnded() {
  WaitEnded();
  T.idleKeyTests = 0;
}

// A call's moment; time never runs back.
uint64_t At(uint64_t expected, int64_t correctionMs) {
  int64_t m = int64_t(expected) + correctionMs * 1000;
  return m < int64_t(T.moment) ? T.moment : uint64_t(m);
}

// A call at its moment; one that did not wait leaves the drawing it did
// not pay for to the calls after it.
void Advance(uint64_t moment, bool waited = true) {
  T.moment = moment;
  if (waited) T.unpaid = 0;
  T.drawn = T.unpaid;
  T.drawingPoints = 0;
}

void AdvanceMouse(uint64_t moment) {
  bool waited = T.mouseInPass;
  if (waited) PassEnded();
  Advance(moment, waited);
  T.mouseInPass = true;
}

void AdvanceKeyTest(bool pressed, uint64_t moment) {
  Advance(moment, KeyTestWaits(pressed));
  if (pressed) {
    T.idleKeyTests = 0;
  } else if (++T.idleKeyTests == 3) {
    PassEnded();
  }
}

// A clock read's correction moves the time of day's offset with it. One
// that comes again in a pass without a mouse read waits for the slot.
void AdvanceClock(uint32_t delta, int64_t correctionMs, uint64_t moment) {
  bool waited = T.clockInPass && !T.mouseInPass;
  if (waited) PassEnded();
  Advance(moment, waited);
  T.offset -= correctionMs * 1000;
  T.hundredths += delta;
  T.delta = delta;
  T.clockInPass = true;
}

bool keepLog = false;
bool ended = false;  // the program ends: nothing more is kept
std::vector<std::pair<uint64_t, unsigned>> speakerLog;

// ---- recording ----------------------------------------------------------

// A call this close to its expected moment is on time: the wake of a busy
// machine does not cost the recording a byte. A call that brought
// something new is never put before the moment it was made, so that what
// came after it in the run (a dump of the runner's at that moment) comes
// after it in the replay, and at most a millisecond after it, so that the
// moments expected after it hold. A clock read is kept at the start of its
// hundredth, on time while the time of day keeps to the offset within 2 ms.
constexpr int64_t SlackMicros = 8000;
constexpr int64_t NewSlackMicros = 1000;
constexpr int64_t OffsetSlackMicros = 2000;
std::string version;
int fd = -1;
std::vector<uint8_t> chunk;
Codec writer;
uint32_t quiet = 0;     // quiet calls not yet written
bool kept = false;      // the chunk holds more than quiet calls
uint64_t flushedAt = 0;
int calls = 0;          // calls of the game in progress

uint64_t Now() { return backend::NowMicros() - origin; }

// The correction (ms) that brings `expected` to `actual` or just after it;
// none within the slack (for something new, none only when expected is
// not before actual nor more than a millisecond after it).
int64_t Correction(int64_t expected, int64_t actual, bool somethingNew, int64_t slack = SlackMicros) {
  int64_t d = actual - expected;
  if (d >= (somethingNew ? -NewSlackMicros : -slack) && d <= (somethingNew ? 0 : slack)) return 0;
  int64_t ms = d > 0 ? (d + 999) / 1000 : d / 1000;
  return std::clamp<int64_t>(ms, -0x7FFFFFFF, 0x7FFFFFFF);
}

void StopWriting(const char* why) {
  if (fd < 0) return;
  std::fprintf(stderr, "tiefgrab: the recording %s stopped here: %s\n", filePath.c_str(), why);
  close(fd);
  fd = -1;
}

void WriteAll(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      StopWriting(n < 0 ? std::strerror(errno) : "nothing could be written");
      return;
    }
    done += size_t(n);
  }
}

void Flush() {
  if (quiet) {
    Event e;
    e.kind = Kind::Quiet;
    e.quietBefore = quiet;
    quiet = 0;
    writer.Encode(e, chunk);
  }
  if (chunk.empty()) return;
  std::vector<uint8_t> out;
  PutVarint(out, chunk.size());
  out.insert(out.end(), chunk.begin(), chunk.end());
  uint32_t crc = Crc32(chunk.data(), chunk.size());
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(crc >> (8 * i)));
  WriteAll(out);
  chunk.clear();
  kept = false;
}

void Keep(Event& e) {
  e.quietBefore = quiet;
  quiet = 0;
  std::vector<uint8_t> bytes;
  writer.Encode(e, bytes);
  if (bytes.size() > MaxChunk) {
    StopWriting("a file too long to keep");
    return;
  }
  if (chunk.size() + bytes.size() > MaxChunk) Flush();
  chunk.insert(chunk.end(), bytes.begin(), bytes.end());
  kept = true;
}

// Written at least a second after an answer worth keeping, and every five
// seconds of quiet calls.
void Settle(uint64_t moment, bool now = false) {
  int64_t since = int64_t(moment) - int64_t(flushedAt);
  if (now || (kept && since >= 1000000) || ((kept || quiet) && since >= 5000000)) {
    Flush();
    flushedAt = moment;
  }
}

// A call that was expected at `expected`, with its correction: counted
// when it found what a quiet call finds and is on time, else kept.
// Returns its moment.
uint64_t Recorded(Event& e, uint64_t expected, bool quietAnswer, int64_t c) {
  if (quietAnswer && c == 0) {
    quiet++;
  } else {
    e.correctionMs = c;
    Keep(e);
  }
  return At(expected, c);
}

// A call made now.
uint64_t Note(Event& e, uint64_t expected, bool quietAnswer) {
  core::EnsureStarted();
  return Recorded(e, expected, quietAnswer, Correction(int64_t(expected), int64_t(Now()), !quietAnswer));
}

Event FactEvent(Fact f) {
  Event e;
  e.kind = Kind::Fact;
  e.fact = f;
  return e;
}

void NoteFact(Event e, bool flushNow = false) {
  uint64_t m = Note(e, ExpectedAtOnce(), false);
  Advance(m, false);
  Settle(m, flushNow);
}

// ---- playing ------------------------------------------------------------

Contents contents;
Codec reader;
size_t cursor = 0;
Event current;
bool haveCurrent = false;
uint32_t quietLeft = 0;
uint64_t callNumber = 0;
bool stopping = false;
bool writeFiles = false;
std::map<std::string, std::vector<uint8_t>> openedBytes;  // what an opened file gives

[[noreturn]] void Stop(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "tiefgrab: replay %s: %s\n", filePath.c_str(), why.c_str());
  stopping = true;
  machine::Halt(2);
}

// The next event beyond quiet calls' counts is at hand; false at the end.
bool Peek() {
  while (!haveCurrent || (quietLeft == 0 && current.kind == Kind::Quiet)) {
    if (cursor >= contents.events.size()) return false;
    std::string why;
    if (!reader.Decode(contents.events.data(), contents.events.size(), cursor, current, why)) Stop(why);
    haveCurrent = true;
    quietLeft = current.quietBefore;
  }
  return true;
}

const char* KindName(Kind k, Fact f) {
  switch (k) {
    case Kind::Quiet: return "a quiet call";
    case Kind::Clock: return "a clock read";
    case Kind::Mouse: return "a mouse read";
    case Kind::KeyTest: return "a key test";
    case Kind::Key: return "a key";
    case Kind::Delay: return "a delay";
    case Kind::Close: return "a close request";
    case Kind::Fact: break;
  }
  switch (f) {
    case Fact::Start: return "the start";
    case Fact::FileRead: return "a file read";
    case Fact::FileOpened: return "a file opened";
    case Fact::FileWritten: return "a file written";
    case Fact::Seed: return "the random seed";
    case Fact::Memory: return "the free memory";
    case Fact::Folder: return "the folder's claim";
    case Fact::End: return "the end";
  }
  return "an event";
}

[[noreturn]] void Mismatch(Kind asked, Fact fact, const std::string& recorded) {
  Stop(std::string("at call ") + std::to_string(callNumber) + " the game asks for " + KindName(asked, fact) +
       " where the recording has " + recorded + ": it is not a run of this game");
}

[[noreturn]] void CutShort() { Stop("the recording ends here: it was cut short"); }

struct Taken {
  bool quiet = true;
  Event e;
};

// The next call's record: a quiet one or its event.
Taken Take(Kind kind, bool quietable, bool closable, Fact fact = Fact::Start) {
  core::EnsureStarted();
  callNumber++;
  if (!Peek()) CutShort();
  Taken t;
  if (quietLeft > 0) {
    if (!quietable) Mismatch(kind, fact, "a quiet call");
    quietLeft--;
    return t;
  }
  bool fits = current.kind == kind && (kind != Kind::Fact || current.fact == fact);
  if (!fits && !(closable && current.kind == Kind::Close && current.drawingPoint == 0))
    Mismatch(kind, fact, KindName(current.kind, current.fact));
  t.quiet = false;
  t.e = current;
  haveCurrent = false;
  return t;
}

void WaitFor(uint64_t moment) { core::WaitForMoment(origin + moment); }

[[noreturn]] void Closed(const Event& e) {
  uint64_t m = At(ExpectedOther(), e.correctionMs);
  WaitFor(m);
  Advance(m);
  throw machine::CloseRequest{};
}

Event TakeFact(Fact f, const std::string& name = std::string()) {
  Taken t = Take(Kind::Fact, false, false, f);
  if (t.e.name != name) Mismatch(Kind::Fact, f, KindName(Kind::Fact, f) + std::string(" of ") + t.e.name);
  uint64_t m = At(ExpectedAtOnce(), t.e.correctionMs);
  WaitFor(m);
  Advance(m, false);
  return t.e;
}

uint32_t Hundredths(const timing::DosTime& t) {
  return ((uint32_t(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 100 + t.Hundredths;
}

}  // namespace

// ---- set-up -------------------------------------------------------------

bool Record(const std::string& path, const std::string& gameVersion, std::string& error) {
  // An earlier recording may be recorded over, nothing else: a slip of the
  // name must not cost the highscores or the settings.
  if (FILE* old = std::fopen(path.c_str(), "rb")) {
    uint8_t head[MagicSize];
    size_t n = std::fread(head, 1, MagicSize, old);
    std::fclose(old);
    if (n > 0 && (n < MagicSize || std::memcmp(head, Magic, MagicSize) != 0)) {
      error = "will not record into " + path + ": it holds something other than a recording";
      return false;
    }
  }
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot record into " + path + ": " + std::strerror(errno);
    return false;
  }
  filePath = path;
  version = gameVersion;
  std::vector<uint8_t> header(Magic, Magic + MagicSize);
  header.push_back(Version);
  WriteAll(header);
  if (fd < 0) {
    error = "cannot record into " + path;
    return false;
  }
  mode = Mode::Record;
  return true;
}

bool Load(const std::string& path, const std::string& gameVersion, std::string& error) {
  filePath = path;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read the replay " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0 && bytes.size() <= MaxFileSize)
    bytes.insert(bytes.end(), block, block + n);
  bool readError = std::ferror(f);
  std::fclose(f);
  auto refuse = [&](const std::string& why) {
    error = "replay " + path + ": " + why;
    return false;
  };
  if (readError) return refuse("cannot be read to its end");
  if (bytes.size() > MaxFileSize) return refuse("is too large to be a replay");
  contents = Read(bytes);
  switch (contents.status) {
    case Contents::Empty: return refuse("is empty");
    case Contents::Foreign: return refuse("is no Tiefgrab replay");
    case Contents::Newer:
      return refuse("is of a newer form (" + std::to_string(bytes[MagicSize]) + ") than this Tiefgrab plays (" +
                    std::to_string(Version) + ")");
    case Contents::Damaged:
      return refuse("is damaged at byte " + std::to_string(contents.damagedAt) + " (" + contents.why + ")");
    case Contents::CutShort:
      if (contents.events.empty()) return refuse("was cut short before anything was recorded");
      std::fprintf(stderr, "tiefgrab: replay %s was cut short: it plays up to its cut\n", path.c_str());
      break;
    case Contents::Complete: break;
  }
  if (contents.start.version != gameVersion)
    std::fprintf(stderr, "tiefgrab: replay %s was recorded by Tiefgrab %s, this is %s\n", path.c_str(),
                 contents.start.version.c_str(), gameVersion.c_str());
  // The start files: the recorded ones are played with; what is here and
  // differs is said.
  size_t at = 0;
  Event e;
  std::string why;
  std::map<std::string, bool> seen;
  Codec scan;
  while (at < contents.events.size() && scan.Decode(contents.events.data(), contents.events.size(), at, e, why)) {
    if (e.kind != Kind::Fact || seen[e.name]) continue;
    if (e.fact == Fact::FileRead) {
      seen[e.name] = true;
      std::vector<uint8_t> here;
      bool there = dosfiles::ReadFileStart(e.name, MaxChunk, here);
      if (e.status == 0 && there)
        std::fprintf(stderr, "tiefgrab: %s was not there when recorded: the replay goes without it\n", e.name.c_str());
      else if (e.status != 0 && (!there || here != e.data))
        std::fprintf(stderr, "tiefgrab: %s here is not the recorded one: the replay plays with the recorded one\n",
                     e.name.c_str());
    } else if (e.fact == Fact::FileOpened) {
      seen[e.name] = true;
      std::vector<uint8_t> here;
      FILE* p = dosfiles::OpenForReading(e.name);
      if (p) {
        here.resize(size_t(e.number));
        here.resize(std::fread(here.data(), 1, here.size(), p));
        std::fclose(p);
      }
      if (e.status == 0 && p) {
        std::fprintf(stderr, "tiefgrab: %s was not there when recorded: the replay goes without it\n", e.name.c_str());
      } else if (e.status == 1 && (here.size() != e.number || Fnv1a(here.data(), here.size()) != e.digest)) {
        std::fprintf(stderr, "tiefgrab: %s here is not the recorded one: the replay shows it empty\n",
                     e.name.c_str());
        here.assign(size_t(e.number), 0);
      }
      openedBytes[e.name] = here;
    }
  }
  StartClock(contents.start.number);
  cursor = 0;
  reader.Decode(contents.events.data(), contents.events.size(), cursor, e, why);  // the start, taken
  mode = Mode::Play;
  return true;
}

void WriteFilesOnReplay(bool write) { writeFiles = write; }
bool Recording() { return mode == Mode::Record; }
bool Playing() { return mode == Mode::Play; }

void Started() {
  origin = backend::NowMicros();
  if (mode != Mode::Record) return;
  Event e = FactEvent(Fact::Start);
  e.version = version;
  e.backend = backend::Name();
  e.display = backend::HasDisplay();
  e.mouseDriver = core::MouseDriverPresent;
  e.number = backend::TimeOfDayMicros() % MicrosPerDay;
  StartClock(e.number);
  Keep(e);
  Settle(0, true);
}

bool RecordedDisplay() { return contents.start.display; }
bool RecordedMouseDriver() { return contents.start.mouseDriver; }

uint64_t ClockMicros() { return T.moment + T.drawn; }
void KeepSpeakerLog(bool keep) { keepLog = keep; }
const std::vector<std::pair<uint64_t, unsigned>>& SpeakerLog() { return speakerLog; }

void SpeakerChanged(unsigned hz) {
  if (keepLog && mode != Mode::Off && !ended && speakerLog.size() < 100000) speakerLog.push_back({ClockMicros() / 1000, hz});
}

Call::Call() { calls++; }
Call::~Call() { calls--; }

// ---- the calls ----------------------------------------------------------

void NoteClock(const timing::DosTime& t, uint64_t timeOfDayMicros) {
  if (mode != Mode::Record) return;
  uint32_t delta = (Hundredths(t) % HundredthsPerDay + HundredthsPerDay - TimeOfDay()) % HundredthsPerDay;
  // The time of day's offset now, from the microseconds read.
  int64_t offset = (T.hundredths + delta) * 10000 + int64_t(timeOfDayMicros % 10000) - int64_t(Now());
  int64_t c = Correction(offset, T.offset, false, OffsetSlackMicros);
  Event e;
  e.kind = Kind::Clock;
  e.hasDelta = delta != T.delta;
  e.delta = delta;
  uint64_t m = Recorded(e, ExpectedClock(delta), !e.hasDelta, c);
  AdvanceClock(delta, c, m);
  Settle(m);
}

void PlayClock(timing::DosTime& t) {
  Taken k = Take(Kind::Clock, true, true);
  if (!k.quiet && k.e.kind == Kind::Close) Closed(k.e);
  uint32_t delta = !k.quiet && k.e.hasDelta ? k.e.delta : T.delta;
  uint64_t m = At(ExpectedClock(delta), k.e.correctionMs);
  WaitFor(m);
  AdvanceClock(delta, k.e.correctionMs, m);
  uint32_t tod = TimeOfDay();
  t.Hundredths = uint16_t(tod % 100);
  t.Second = uint16_t(tod / 100 % 60);
  t.Minute = uint16_t(tod / 6000 % 60);
  t.Hour = uint16_t(tod / 360000);
}

void NoteDelay(unsigned ms) {
  if (mode != Mode::Record) return;
  Event e;
  e.kind = Kind::Delay;
  uint64_t m = Note(e, ExpectedOther(1000ull * ms), true);
  Advance(m);
  WaitEnded();
  Settle(m);
}

void PlayDelay(unsigned ms) {
  Taken k = Take(Kind::Delay, true, true);
  if (!k.quiet && k.e.kind == Kind::Close) Closed(k.e);
  uint64_t m = At(ExpectedOther(1000ull * ms), k.e.correctionMs);
  WaitFor(m);
  Advance(m);
  WaitEnded();
}

void NoteMouse(uint16_t buttons, uint16_t x, uint16_t y) {
  if (mode != Mode::Record) return;
  Event e;
  e.kind = Kind::Mouse;
  e.hasButtons = buttons != T.buttons;
  e.buttons = uint8_t(buttons);
  if (x != T.x || y != T.y) {
    int dx = int16_t(x - T.x), dy = int16_t(y - T.y);
    e.position = dx >= -8 && dx <= 7 && dy >= -4 && dy <= 3 ? 1 : 2;
    e.x = int16_t(e.position == 1 ? dx : int16_t(x));
    e.y = int16_t(e.position == 1 ? dy : int16_t(y));
  }
  bool nothingNew = !e.hasButtons && !e.position;
  uint64_t m = Note(e, ExpectedMouse(), nothingNew);
  AdvanceMouse(m);
  T.buttons = uint8_t(buttons);
  T.x = x;
  T.y = y;
  Settle(m);
}

void PlayMouse(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  Taken k = Take(Kind::Mouse, true, true);
  if (!k.quiet && k.e.kind == Kind::Close) Closed(k.e);
  buttons = k.e.hasButtons ? k.e.buttons : T.buttons;
  x = k.e.position == 1 ? uint16_t(T.x + k.e.x) : k.e.position == 2 ? uint16_t(k.e.x) : T.x;
  y = k.e.position == 1 ? uint16_t(T.y + k.e.y) : k.e.position == 2 ? uint16_t(k.e.y) : T.y;
  // The driver keeps the pointer within the ranges the game set.
  if (buttons > 3 || int16_t(x) < core::RangeMinX || int16_t(x) > core::RangeMaxX || int16_t(y) < core::RangeMinY ||
      int16_t(y) > core::RangeMaxY)
    Stop("at call " + std::to_string(callNumber) + " the mouse is where no driver puts it: the recording is damaged");
  uint64_t m = At(ExpectedMouse(), k.e.correctionMs);
  WaitFor(m);
  AdvanceMouse(m);
  T.buttons = buttons;
  T.x = x;
  T.y = y;
}

void NoteKeyTest(bool pressed) {
  if (mode != Mode::Record) return;
  Event e;
  e.kind = Kind::KeyTest;
  e.answer = pressed;
  uint64_t m = Note(e, ExpectedKeyTest(pressed), !pressed);
  AdvanceKeyTest(pressed, m);
  Settle(m);
}

bool PlayKeyTest() {
  Taken k = Take(Kind::KeyTest, true, true);
  if (!k.quiet && k.e.kind == Kind::Close) Closed(k.e);
  bool pressed = k.e.answer;
  uint64_t m = At(ExpectedKeyTest(pressed), k.e.correctionMs);
  WaitFor(m);
  AdvanceKeyTest(pressed, m);
  return pressed;
}

void NoteKey(uint8_t key) {
  if (mode != Mode::Record) return;
  Event e;
  e.kind = Kind::Key;
  e.key = key;
  uint64_t expected = ExpectedAtOnce();
  uint64_t m = Note(e, expected, false);
  Advance(m, m > expected);
  if (m > expected) WaitEnded();  // it waited for the key
  Settle(m);
}

uint8_t PlayKey() {
  Taken k = Take(Kind::Key, false, true);
  if (k.e.kind == Kind::Close) Closed(k.e);
  uint64_t expected = ExpectedAtOnce();
  uint64_t m = At(expected, k.e.correctionMs);
  WaitFor(m);
  Advance(m, m > expected);
  if (m > expected) WaitEnded();
  return k.e.key;
}

void NoteSeed(uint32_t seed) {
  if (mode != Mode::Record) return;
  Event e = FactEvent(Fact::Seed);
  e.number = seed;
  NoteFact(e);
}

uint32_t PlaySeed() { return uint32_t(TakeFact(Fact::Seed).number); }

void NoteMemory(size_t bytes) {
  if (mode != Mode::Record) return;
  Event e = FactEvent(Fact::Memory);
  e.number = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes;
  NoteFact(e);
}

size_t PlayMemory() { return size_t(TakeFact(Fact::Memory).number); }

void NoteFolder(int holder) {
  if (mode != Mode::Record) return;
  Event e = FactEvent(Fact::Folder);
  e.number = uint64_t(holder);
  NoteFact(e);
}

int PlayFolder() { return int(TakeFact(Fact::Folder).number); }

void NoteFileRead(const std::string& name, bool ok, const std::vector<uint8_t>& data) {
  if (mode != Mode::Record) return;
  Event e = FactEvent(Fact::FileRead);
  e.name = name.substr(0, MaxName);
  e.status = ok ? 1 : data.empty() ? 0 : 2;
  e.data = data;
  NoteFact(e);
}

bool PlayFileRead(const std::string& name, std::vector<uint8_t>& data) {
  Event e = TakeFact(Fact::FileRead, name.substr(0, MaxName));
  data = e.data;
  return e.status == 1;
}

FILE* NoteFileOpened(const std::string& name, FILE* f) {
  if (mode != Mode::Record) return f;
  Event e = FactEvent(Fact::FileOpened);
  e.name = name.substr(0, MaxName);
  if (f) {
    std::vector<uint8_t> bytes(MaxOpened);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::clearerr(f);
    std::rewind(f);
    e.status = 1;
    e.number = bytes.size();
    e.digest = Fnv1a(bytes.data(), bytes.size());
  }
  NoteFact(e);
  return f;
}

FILE* PlayFileOpened(const std::string& name) {
  Event e = TakeFact(Fact::FileOpened, name.substr(0, MaxName));
  if (!e.status) return nullptr;
  const std::vector<uint8_t>& bytes = openedBytes[e.name];
  FILE* f = std::tmpfile();
  if (!f) Stop(std::string("no room to replay ") + e.name + ": " + std::strerror(errno));
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Stop("no room to replay " + e.name);
  std::rewind(f);
  return f;
}

void NoteFileWritten(const std::string& name, int result) {
  if (mode != Mode::Record) return;
  Event e = FactEvent(Fact::FileWritten);
  e.name = name.substr(0, MaxName);
  e.number = uint64_t(result) & 0xFFFF;
  NoteFact(e, true);
}

int PlayFileWritten(const std::string& name, const std::function<int()>& write) {
  Event e = TakeFact(Fact::FileWritten, name.substr(0, MaxName));
  if (writeFiles) {
    int here = write();
    if (here != int(e.number))
      std::fprintf(stderr, "tiefgrab: %s ended with %d here, with %d when recorded\n", name.c_str(), here,
                   int(e.number));
  }
  return int(e.number);
}

void Drawing(uint64_t micros) {
  if (mode == Mode::Off) return;
  T.drawn += micros;
  T.unpaid += micros;
  if (micros == 0 || T.unpaid >= core::FrameMicros) T.unpaid = 0;
  T.drawingPoints++;
  if (mode == Mode::Play && !stopping && Peek() && quietLeft == 0 && current.kind == Kind::Close &&
      current.drawingPoint == T.drawingPoints) {
    haveCurrent = false;
    Closed(current);
  }
}

void NoteClose() {
  if (mode != Mode::Record) return;
  Event e;
  e.kind = Kind::Close;
  e.drawingPoint = calls ? 0 : T.drawingPoints;
  uint64_t m = Note(e, ExpectedOther(), false);
  Advance(m);
  Settle(m, true);
}

void CheckPlayer() {
  if (mode != Mode::Play || stopping) return;
  if (core::CloseRequested || !core::Keys.empty()) {
    stopping = true;
    machine::Halt(0);
  }
}

int Halting(int code) {
  if (mode == Mode::Record) {
    Event e = FactEvent(Fact::End);
    e.number = uint64_t(code) & 0xFF;
    NoteFact(e, true);
    if (fd >= 0) close(fd);
    fd = -1;
    ended = true;
    return code;
  }
  if (mode != Mode::Play || ended) return code;
  ended = true;
  if (stopping) return code;
  stopping = true;
  if (!Peek()) {  // the game ended at the recording's cut, before its end was kept
    std::fflush(stdout);
    std::fprintf(stderr, "tiefgrab: replay %s: the recording ends here: it was cut short\n", filePath.c_str());
    return 2;
  }
  if (quietLeft > 0 || current.kind != Kind::Fact || current.fact != Fact::End) {
    std::fprintf(stderr, "tiefgrab: replay %s: the game ended before its recording did\n", filePath.c_str());
    return 2;
  }
  if (int(current.number) != code) {
    std::fprintf(stderr, "tiefgrab: replay %s: the game ended with %d, the recorded run with %d\n", filePath.c_str(),
                 code, int(current.number));
    return 2;
  }
  return code;
}

}  // namespace replay

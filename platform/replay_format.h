// The replay file: what the game read from the machine during one run,
// call by call, so that the run can be played again exactly. Its bytes:
//
//   "TIEFGRAB REPLAY" 1Ah, the format's number (1), then chunks.
//   A chunk: its length L (a varint, 1..65536), L bytes of events, and the
//   CRC-32 of those L bytes (4 bytes, little-endian). A chunk is written
//   at once, so a run that ends by a crash or a kill leaves whole chunks
//   behind and at most a part of one.
//
// An event is one call of the game and what it returned. Its first byte:
// bits 7-6 the quiet calls before it (0 none, 1 one, 2 as many as before
// the last event of its kind (none at first), 3 a varint count follows),
// bits 5-3 its kind, bits 2-0 flags; bit 0 (kinds 1..7): a correction of
// its moment follows, a zigzag varint of milliseconds, after the rest.
//
//   0 Quiet  only the count of quiet calls (flags 0)
//   1 Clock  GetTime; bits 2-1: the hundredths since the last clock read:
//            0 as many as then, 1 one, 2 two, 3 as a varint that follows
//   2 Mouse  the mouse read (function 3); bit 1: the buttons follow (a
//            byte); bit 2: the position follows: a byte b < 80h for a
//            step ((b and 15) - 8, (b shr 4) - 4), or 80h and x, y as
//            two 16-bit values (little-endian)
//   3 KeyTest  KeyPressed; bit 1: true
//   4 Key    ReadKey; the key byte follows
//   5 Delay  Delay ended
//   6 Close  the close request ended the call; bit 1: it ended the
//            drawing at the n-th drawing point (a drawing operation or a
//            speaker change) since the last call (a varint n >= 1 follows)
//   7 Fact   what else the game asked, a byte for which and its content:
//            0 Start (first event): game version, recording backend (each
//              a varint length and the bytes), a byte (bit 0 a display,
//              bit 1 a mouse driver), the time of day in microseconds
//            1 File read (the start of KWB.DAT, KWB.Hai): its name, a byte
//              (0 none, 1 read, 2 a read error), the bytes read
//            2 File opened (KWB.PIC): its name, a byte (0 none, 1 opened),
//              then the length the game can read (at most 64,000 bytes)
//              and the FNV-1a digest of those bytes (8 bytes)
//            3 File written: its name, the result (0 or the error number)
//            4 Seed: the random generator's seed (4 bytes)
//            5 Memory: the largest free block (a varint)
//            6 Folder: who held the files (a byte: 0 nobody else, 1 a copy
//              in the same folder, 2 one in another tab of the browser)
//            7 End (last event): the exit code (a varint)
//
// A quiet call is a clock read that advanced as the one before, a mouse
// read that found what the one before it did, a key test that found no
// key, or a Delay, at the moment expected of it. The drawing time is what
// the game charged since the last call and what it still owed: drawing is
// paid for at a call that waits (a Delay, a mouse read after one in its
// pass, a clock read again in a pass without a mouse read, the third key
// test in a row that found no key, a key read that waited), at a speaker
// change, and once it adds up to 14,286 µs; a call that does not wait
// comes before the part not yet paid for, which is owed on. A call's
// moment expects:
//   a clock read: the start of the hundredth it read, on the time of day
//     at the start (its microseconds are the offset of moment 0; the
//     hundredths are counted on from the start's midnight); a clock
//     read's correction moves the offset with it (the time of day ran
//     apart from the clock of the moments);
//   a Delay(ms): the last call's moment, the drawing time and ms;
//   a mouse read: the last call's moment and the drawing time paid for;
//     when a mouse read came before it in its pass, the first 20 ms slot
//     of the time of day after the last call and the drawing time. A pass
//     ends there, at a clock read that comes again in a pass without a
//     mouse read, at a Delay, at a key read that waited (one whose moment
//     is after the one expected), and at the third key test in a row that
//     found no key;
//   a key test: the last call's moment and the drawing time paid for; the
//     third in a row that found no key 20 ms after the last call and the
//     drawing time (counted anew at a key and at the ends of passes but
//     those of a Delay or a key read);
//   a key read, a fact: the last call's moment and the drawing time paid
//     for; a close request: the last call's moment and the drawing time.
// Moments are microseconds since the start; a correction moves one by
// whole milliseconds; a moment before the last call's is the last call's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replayformat {

constexpr char Magic[] = "TIEFGRAB REPLAY\x1a";
constexpr size_t MagicSize = 16;
constexpr uint8_t Version = 1;
constexpr size_t HeaderSize = MagicSize + 1;
constexpr size_t MaxChunk = 65536;
constexpr size_t MaxName = 64;
// The most of a file it opens the game reads (the picture).
constexpr size_t MaxOpened = 64000;
// The most a replay file may hold: some days of play.
constexpr size_t MaxFileSize = 64u << 20;
constexpr uint32_t HundredthsPerDay = 8640000;
constexpr uint64_t MicrosPerDay = 86400000000ull;

enum class Kind : uint8_t { Quiet, Clock, Mouse, KeyTest, Key, Delay, Close, Fact };
enum class Fact : uint8_t { Start, FileRead, FileOpened, FileWritten, Seed, Memory, Folder, End };

struct Event {
  Kind kind = Kind::Quiet;
  Fact fact = Fact::Start;
  uint32_t quietBefore = 0;
  int64_t correctionMs = 0;  // 0: at the moment expected
  // Clock
  bool hasDelta = false;
  uint32_t delta = 0;
  // Mouse
  bool hasButtons = false;
  uint8_t buttons = 0;
  int position = 0;  // 0 as before, 1 a step, 2 absolute
  int16_t x = 0, y = 0;  // the step or the place
  // KeyTest, Key
  bool answer = false;
  uint8_t key = 0;
  // Close
  uint32_t drawingPoint = 0;  // 0: in the call
  // Facts
  std::string name, version, backend;
  uint8_t status = 0;
  std::vector<uint8_t> data;
  uint64_t number = 0;  // length, result, seed, memory, exit code, time of day
  uint64_t digest = 0;
  bool display = false, mouseDriver = false;
};

uint32_t Crc32(const uint8_t* data, size_t size);
uint64_t Fnv1a(const uint8_t* data, size_t size);

void PutVarint(std::vector<uint8_t>& out, uint64_t v);

// An event's bytes depend on the events before it (the quiet calls before
// the last event of each kind): one codec follows one file's events.
struct Codec {
  uint32_t lastQuiet[8] = {};
  // Appends the event's bytes.
  void Encode(const Event& e, std::vector<uint8_t>& out);
  // Decodes the event at pos; false (and why) when the bytes are none.
  bool Decode(const uint8_t* p, size_t size, size_t& pos, Event& e, std::string& why);
};

// A whole file checked: its chunks' events one after the other.
struct Contents {
  enum Status { Complete, CutShort, Damaged, Foreign, Newer, Empty } status = Empty;
  std::string why;         // for Damaged
  size_t damagedAt = 0;    // the byte of the file
  std::vector<uint8_t> events;  // the events of the whole chunks, checked
  Event start;
};
Contents Read(const std::vector<uint8_t>& file);

}  // namespace replayformat

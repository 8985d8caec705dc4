// Recordings and replays: a recorded run played again gives its screens,
// its speaker and its files; a close request ends the replay where it
// ended the run; start files that differ are said and the recorded ones
// played; a damaged, cut or foreign recording is told apart.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "platform/replay_format.h"
#include "tests/play_support.h"

using namespace playsupport;
using support::ReadBytes;
using support::Run;
using support::RunIn;
using support::RunWith;
using support::ToGame;
using support::WriteBytes;
namespace rf = replayformat;

namespace {

// The script's waits and dumps alone (a click or rclick waits 0.15 s): the
// replay's dumps then come at the moments of the live run's.
std::string DumpsOnly(const std::string& script) {
  // A line without a space gives npos from find, so the whole line is taken as the command.
  // Commands not named here, such as move, key, type and close, are dropped: their effects come
  // from the recording. "click 260 170", "wait 1.5", "vram v2.bin" becomes "wait 0.15", "wait
  // 1.5", "vram v2.bin".
  std::istringstream in(script);
  std::string line, out;
  while (std::getline(in, line)) {
    std::string cmd = line.substr(0, line.find(' '));
    if (cmd == "click" || cmd == "rclick")
      out += "wait 0.15\n";
    else if (cmd == "wait" || cmd == "vram" || cmd == "palette" || cmd == "text" || cmd == "png" ||
             cmd == "state" || cmd == "sound")
      out += line + "\n";
  }
  return out;
}

// Plays the script in dir and leaves the recording there as rec.tgr. The tests that call this read
// it back from live.dir under that fixed name, and ExpectSameFiles leaves both the script and the
// recording out of its comparison.
Run Record(const std::filesystem::path& dir, const std::string& script) {
  WriteBytes(dir / "script.txt", script);
  return RunWith(dir, "script.txt --record rec.tgr");
}

// Writes dumps.txt even for an empty script, so a script is passed with every replay. The
// recording's path is put in quotes because it may lie in another folder than dir, mostly the live
// run's.
Run Replay(const std::filesystem::path& dir, const std::filesystem::path& recording, const std::string& script = "") {
  WriteBytes(dir / "dumps.txt", script);
  return RunWith(dir, "--replay '" + recording.string() + "' dumps.txt");
}

// Every file of the folder but the scripts and the runner's output.
void ExpectSameFiles(const Run& live, const Run& replayed) {
  // The walk goes over the live run's folder, so each file found there must also be in the
  // replay's, byte for byte. That covers the dumps too (v1.bin, s3.json), which is how the screens
  // and states are compared.
  for (const auto& f : std::filesystem::directory_iterator(live.dir)) {
    std::string n = f.path().filename().string();
    if (n == "script.txt" || n == "dumps.txt" || n == "stdout.txt" || n == "stderr.txt" || n == "rec.tgr" ||
        n == "KWB.PIC")
      continue;
    // In a helper an ASSERT leaves only the helper: the calling test goes on after a missing file,
    // with the failure noted.
    ASSERT_TRUE(replayed.Exists(n)) << n;
    EXPECT_TRUE(live.File(n) == replayed.File(n)) << n << " differs";
  }
}

// A small game played through: moves, the options and the help, a game
// won with a name entered, a game lost on a mine with its review, a quit
// declined and one confirmed, with dumps along the way.
std::string WholeRun(const Board& first, const Board& second) {
  // The coordinates and waits must fit the screen the game shows at that moment, so a step put in
  // or taken out here shifts all that follow. Each dump needs a name of its own, or a later one
  // would replace it before the folders are compared.
  std::string s = ToGame + "vram v1.bin\npalette p1.bin\nmove 100 60\nwait 0.2\nmove 103 61\nwait 0.2\n";
  s += "click 260 170\nwait 1.5\nvram v2.bin\nclick 170 18\nwait 1\nclick 260 184\nwait 1.5\ntext t2.bin\n"
       "click 100 100\nwait 1\nclick 100 100\nwait 1\n";
  // The marks go first and the safe stones after them, so the game is won by uncovering the last
  // safe stone. s3.json is dumped between the two and therefore holds both marks of a game still
  // open.
  for (auto m : first.Mines()) s += Mark(m);
  s += "state s3.json\n" + ClickAll(first.Safe()) + "wait 1\ntext t3.bin\ntype Anna\nkey enter\nwait 1\n";
  // A click on a known mine loses the second game, so the second board has to be the one dealt
  // after the first win. The click at 260 156 then starts a third game, which the two quit dialogs
  // act on: "n" declines the first, enter confirms the second.
  s += Click(second.Mines()[0]) + "wait 3\nvram v4.bin\npalette p4.bin\nclick 260 156\nwait 1\n";
  s += "key esc\nwait 1\nkey n\nwait 0.5\nkey esc\nwait 1\nkey enter\nwait 1\nsound s.txt\nwait 10\n";
  return s;
}

TEST(Replay, ARunPlaysBackToItsScreensSpeakerAndFiles) {
  // Two probes are needed: the second board is dealt only after the first game is won and the name
  // entered, so its probe plays that far before reading the state. Both probes run in the folder
  // named after this test, which works because the first board is held in memory by then.
  Board first = BoardAtStart(SmallField);
  std::string toSecond = ToGame;
  for (auto m : first.Mines()) toSecond += Mark(m);
  toSecond += ClickAll(first.Safe()) + "wait 1\ntype Anna\nkey enter\nwait 1\n";
  Board second = BoardAtStart(SmallField, toSecond);
  std::string script = WholeRun(first, second);

  auto live = Record(FolderWith("replay-live", SmallField), script);
  ASSERT_EQ(live.code, 0) << live.err;
  ASSERT_TRUE(live.Exists("v4.bin"));
  // Shows that the script met the board it was written for. Had the marks missed, live run and
  // replay could still agree with each other while playing something else.
  EXPECT_TRUE(live.Json("s3.json")["MarkCount"] == 2);
  // The replay gets no settings of its own, so the game can only show the small field if the
  // recorded KWB.DAT is used. The message expected below comes from that difference.
  auto replayed = Replay(FolderWith("replay-played", ""), live.dir / "rec.tgr", DumpsOnly(script));
  EXPECT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_EQ(replayed.out, live.out);
  EXPECT_EQ(replayed.err, "tiefgrab: KWB.DAT here is not the recorded one: the replay plays with the recorded one\n");
  ExpectSameFiles(live, replayed);
  // The speaker's log (on the recording's clock) as the live run's.
  std::string log = support::Slurp(replayed.dir / "s.txt");
  // Two empty logs would be equal as well, so the log must first be shown to hold something.
  EXPECT_GT(log.size(), 100u);
  EXPECT_EQ(log, support::Slurp(live.dir / "s.txt"));
}

// A run stopped without its end (the runner's script ended first, as a
// kill would stop it): what was written as it went plays up to there.
TEST(Replay, ARunStoppedWithoutItsEndPlaysUpToWhereItWasWritten) {
  // The script ends while the game is still in play, which gives the live run exit code 3 and
  // leaves the recording without its end.
  auto live = Record(support::Folder("replay-stopped-live"), ToGame + "rclick 17 14\nwait 8\n");
  ASSERT_EQ(live.code, 3);
  // The wait of 5000 seconds outlasts the recording, so the state is dumped when the replay stops
  // at the cut and shows the last moment that was written.
  auto replayed = Replay(support::Folder("replay-stopped"), live.dir / "rec.tgr", "wait 5000\nstate end.json\n");
  EXPECT_EQ(replayed.code, 2);
  EXPECT_NE(replayed.err.find("was cut short: it plays up to its cut"), std::string::npos) << replayed.err;
  EXPECT_NE(replayed.err.find("the recording ends here: it was cut short"), std::string::npos) << replayed.err;
  auto end = replayed.Json("end.json");
  EXPECT_EQ(end["Mode"], "graphics");
  EXPECT_EQ(end["MarkCount"], 1) << "the mark made seconds before the stop was written";
  // The game was never quit, so a replay that stops at the cut must not leave settings behind as
  // if it had been.
  EXPECT_FALSE(replayed.Exists("KWB.DAT"));
}

// A minute on the main screen, idle and with the game's clock running
// (the counters and the hourglass drawn every pass, the melody playing):
// each pass's calls come when they are expected and cost nothing.
TEST(Replay, AMinuteOfPlayCostsTheRecordingFewBytes) {
  const std::string settings = "10\r\n10\r\n10\r\n1\r\n2.\r\n1.\r\n";
  Board b = BoardAtStart(settings);
  // A numbered stone opens alone and starts the clock. An empty one (0) would flood, and a mine
  // (27) would end the game before the minute is over.
  auto numbered = b.Where([](int v) { return v > 0 && v < 27; });
  ASSERT_FALSE(numbered.empty());
  // A click carries only x and y and lands on the layer shown, the first one at the start. Where
  // goes through the layers from 1 upwards, so the first stone found is on layer 1 if that layer
  // has a numbered stone at all.
  ASSERT_EQ(numbered[0].z, 1);
  const std::string first = Click(numbered[0]), end = "key esc\nwait 1\nkey enter\nwait 10\n";
  // Gives the size of a recording that differs from its partner only in the minute waited. The
  // intro, the click and the quit are in both and cancel out in the subtraction. EXPECT is used
  // because an ASSERT cannot stand in a lambda that returns a value.
  auto bytes = [&](const char* name, const std::string& play) {
    auto r = Record(FolderWith(name, settings), ToGame + play + end);
    EXPECT_EQ(r.code, 0) << name;
    return std::filesystem::file_size(r.dir / "rec.tgr");
  };
  // The sizes are unsigned: a longer run with the smaller file would wrap round to a huge number
  // and fail the test, not pass it.
  EXPECT_LT(bytes("replay-minute-idle", "wait 60\n") - bytes("replay-minute-none", ""), 300u) << "a quiet minute";
  EXPECT_LT(bytes("replay-minute-clock", first + "wait 60\n") - bytes("replay-minute-click", first), 1000u)
      << "a minute with the clock running";
}

// A close request where the game does different things: the replay ends
// in the same order with the same files.
TEST(Replay, ACloseRequestEndsTheReplayWhereItEndedTheRun) {
  // The board is needed just for the name entry, which is reached only by winning: both mines
  // marked, then every safe stone opened. The case then types a name without enter, so the close
  // comes in the middle of the entry.
  Board b = BoardAtStart(SmallField);
  std::string won = ToGame;
  for (auto m : b.Mines()) won += Mark(m);
  won += ClickAll(b.Safe()) + "wait 1\n";
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"in the notice", "wait 5\n"},
      {"in the intro's wipe", "wait 10.5\nkey enter\nwait 2.5\nclick 160 100\nwait 0.1\n"},
      {"in the play loop", ToGame + "wait 1\n"},
      {"in the options", ToGame + "click 260 170\nwait 0.5\n"},
      {"in the name entry", won + "type Ann\nwait 0.2\n"},
      {"in the goodbye", ToGame + "key esc\nwait 1\nkey enter\nwait 0.3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The speaker's log a second after the close, in the goodbye.
    std::string script = c.script + "close\nwait 1\nsound s.txt\nwait 10\n";
    // DumpsOnly takes the "close" out of the replay's script, so the replay can end only through
    // the close request in the recording. Both folders start with the same settings, which is why
    // nothing at all may be said on stderr.
    auto live = Record(FolderWith("replay-close-live", SmallField), script);
    ASSERT_EQ(live.code, 0) << c.name << live.err;
    auto replayed = Replay(FolderWith("replay-close-played", SmallField), live.dir / "rec.tgr", DumpsOnly(script));
    EXPECT_EQ(replayed.code, 0) << c.name << replayed.err;
    EXPECT_EQ(replayed.out, live.out) << c.name;
    EXPECT_EQ(replayed.err, "") << c.name;
    ExpectSameFiles(live, replayed);
  }
}

TEST(Replay, StartFilesThatDifferAreSaidAndTheRecordedOnesPlay) {
  auto live = Record(FolderWith("replay-files-live", SmallField), ToGame + "key esc\nwait 1\nkey enter\nwait 10\n");
  ASSERT_EQ(live.code, 0);
  // Each start file differs in its own way: KWB.DAT has 5 % mines where 8 % was recorded, KWB.Hai
  // exists here but did not then, and KWB.PIC has a single bit changed. Its length stays the same,
  // so only a look at its content can tell.
  auto dir = FolderWith("replay-files-played", "10\r\n10\r\n10\r\n5\r\n2.\r\n1.\r\n");
  WriteBytes(dir / "KWB.Hai", "not the tables\r\n");
  std::vector<uint8_t> picture = ReadBytes(dir / "KWB.PIC");
  picture[100] ^= 1;
  WriteBytes(dir / "KWB.PIC", std::string(picture.begin(), picture.end()));
  auto replayed = Replay(dir, live.dir / "rec.tgr", "wait 12.9\nvram intro.bin\nwait 3\nstate s.json\n");
  EXPECT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_EQ(replayed.err,
            "tiefgrab: KWB.DAT here is not the recorded one: the replay plays with the recorded one\n"
            "tiefgrab: KWB.PIC here is not the recorded one: the replay shows it empty\n"
            "tiefgrab: KWB.Hai was not there when recorded: the replay goes without it\n");
  // 8 is the recorded percentage; 5 would mean that the folder's own KWB.DAT had been read.
  EXPECT_EQ(replayed.Json("s.json")["MinePercent"], 8);
  // The screen is 320 x 200 = 64000 bytes, one for each pixel, and every one has to be 0.
  auto intro = replayed.File("intro.bin");
  EXPECT_EQ(std::count(intro.begin(), intro.end(), 0), 64000) << "the picture shown empty";
  ExpectSameFiles(live, replayed);
}

TEST(Replay, AFileThatCouldNotBeWrittenEndsTheReplayAsItEndedTheRun) {
  auto dir = FolderWith("replay-readonly-live", SmallField);
  // The settings can still be read at the start, but the write at the quit fails and ends the run
  // with 5. This needs a user bound by file modes; root could write the file all the same.
  chmod((dir / "KWB.DAT").c_str(), 0444);
  auto live = Record(dir, ToGame + "key esc\nwait 1\nkey enter\nwait 10\n");
  EXPECT_EQ(live.code, 5);
  // Here KWB.DAT can be written, so the write itself ends with 0. The replay reports the
  // difference and follows the recorded 5, and so ends with the same code and output as the run.
  auto replayed = Replay(FolderWith("replay-readonly-played", SmallField), dir / "rec.tgr");
  EXPECT_EQ(replayed.code, 5);
  EXPECT_EQ(replayed.out, live.out);
  EXPECT_NE(replayed.err.find("KWB.DAT ended with 0 here, with 5 when recorded"), std::string::npos) << replayed.err;
}

TEST(Replay, AScriptBesideAReplayOnlyWaitsAndDumps) {
  auto live = Record(support::Folder("replay-script-live"), ToGame + "key esc\nwait 1\nkey enter\nwait 10\n");
  for (const char* line : {"key enter", "click 1 1", "close", "memory 5", "clock 10:00:00"}) {
    auto r = Replay(support::Folder("replay-script-bad"), live.dir / "rec.tgr", std::string(line) + "\n");
    EXPECT_EQ(r.code, 2) << line;
    EXPECT_NE(r.err.find("line 1: beside a replay a script only waits and dumps"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << line;
  }
  // What the script has not reached when the run ends is dumped then.
  auto r = Replay(support::Folder("replay-script-end"), live.dir / "rec.tgr", "wait 5000\nstate end.json\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.Json("end.json")["Mode"], "text");
}

// ---- the file's form ------------------------------------------------------

std::vector<uint8_t> Chunk(const std::vector<uint8_t>& events) {
  // Builds one chunk by hand: the length as a varint, the events, then four bytes of check sum,
  // lowest first. The sum covers the events and not the length. One event byte thus makes a chunk
  // of 1 + 1 + 4 = 6 bytes.
  std::vector<uint8_t> out;
  rf::PutVarint(out, events.size());
  out.insert(out.end(), events.begin(), events.end());
  uint32_t crc = rf::Crc32(events.data(), events.size());
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(crc >> (8 * i)));
  return out;
}

std::vector<uint8_t> Header(uint8_t version = rf::Version) {
  std::vector<uint8_t> h(rf::Magic, rf::Magic + rf::MagicSize);
  h.push_back(version);
  return h;
}

// The event that opens the recordings built by hand. Its fields are filled in so that a reader
// gets past it, and a test can then fail on the event it puts after it.
rf::Event Start() {
  rf::Event e;
  e.kind = rf::Kind::Fact;
  e.fact = rf::Fact::Start;
  e.version = TIEFGRAB_VERSION;
  e.backend = "test";
  e.display = e.mouseDriver = true;
  e.number = 4320000;
  return e;
}

// The values are chosen at the ends of their ranges: -8 and 7 are the limits of four signed bits,
// -32768 and 32767 those of sixteen, and the clock steps by 1, by 2 and by one less than a day.
// Facts come with data, without it and with a status of 0, 1 and 2.
TEST(ReplayFormat, EveryEventReadsBackAsWritten) {
  std::vector<rf::Event> events;
  auto add = [&](rf::Kind k, auto set) {
    rf::Event e;
    e.kind = k;
    set(e);
    events.push_back(e);
  };
  events.push_back(Start());
  add(rf::Kind::Quiet, [](rf::Event& e) { e.quietBefore = 70000; });
  add(rf::Kind::Clock, [](rf::Event& e) { e.hasDelta = true, e.delta = rf::HundredthsPerDay - 1, e.quietBefore = 2; });
  add(rf::Kind::Clock, [](rf::Event& e) { e.correctionMs = -1234567, e.quietBefore = 2; });
  add(rf::Kind::Clock, [](rf::Event& e) { e.hasDelta = true, e.delta = 1, e.quietBefore = 1; });
  add(rf::Kind::Clock, [](rf::Event& e) { e.hasDelta = true, e.delta = 2, e.quietBefore = 5; });
  add(rf::Kind::Mouse, [](rf::Event& e) { e.hasButtons = true, e.buttons = 3, e.position = 1, e.x = -8, e.y = 3; });
  add(rf::Kind::Mouse, [](rf::Event& e) { e.position = 1, e.x = 7, e.y = -4, e.quietBefore = 1; });
  add(rf::Kind::Mouse, [](rf::Event& e) { e.position = 2, e.x = -32768, e.y = 32767, e.correctionMs = 20; });
  add(rf::Kind::KeyTest, [](rf::Event& e) { e.answer = true; });
  add(rf::Kind::Key, [](rf::Event& e) { e.key = 0; });
  add(rf::Kind::Key, [](rf::Event& e) { e.key = 255, e.quietBefore = 3; });
  add(rf::Kind::Delay, [](rf::Event& e) { e.correctionMs = 2147483647; });
  add(rf::Kind::Close, [](rf::Event& e) { e.drawingPoint = 123456; });
  add(rf::Kind::Close, [](rf::Event& e) { e.correctionMs = 5; });
  auto fact = [&](rf::Fact f, auto set) {
    add(rf::Kind::Fact, [&](rf::Event& e) {
      e.fact = f;
      set(e);
    });
  };
  fact(rf::Fact::FileRead, [](rf::Event& e) { e.name = "KWB.DAT", e.status = 1, e.data = {13, 10, 0, 255}; });
  fact(rf::Fact::FileRead, [](rf::Event& e) { e.name = "KWB.Hai", e.status = 0; });
  fact(rf::Fact::FileRead, [](rf::Event& e) { e.name = "KWB.Hai", e.status = 2, e.data = {1}; });
  fact(rf::Fact::FileOpened, [](rf::Event& e) { e.name = "KWB.PIC", e.status = 1, e.number = 64000, e.digest = ~0ull; });
  fact(rf::Fact::FileOpened, [](rf::Event& e) { e.name = "KWB.PIC", e.status = 0; });
  fact(rf::Fact::FileWritten, [](rf::Event& e) { e.name = "KWB.DAT", e.number = 101; });
  fact(rf::Fact::Seed, [](rf::Event& e) { e.number = 0xDEADBEEF; });
  fact(rf::Fact::Memory, [](rf::Event& e) { e.number = 0xFFFFFFFF; });
  fact(rf::Fact::Folder, [](rf::Event& e) { e.number = 1; });
  fact(rf::Fact::End, [](rf::Event& e) { e.number = 203; });
  std::vector<uint8_t> bytes;
  // Four codecs, each taking the whole list in order, so that whatever a codec keeps from one
  // event to the next is the same in all of them. Sharing one between writing and reading would
  // mix up their states.
  rf::Codec writer, reader, again, once;
  for (const auto& e : events) writer.Encode(e, bytes);
  size_t at = 0;
  for (const auto& want : events) {
    rf::Event got;
    std::string why;
    ASSERT_TRUE(reader.Decode(bytes.data(), bytes.size(), at, got, why)) << why;
    // Wanted and read event are compared by encoding both again: equal bytes mean that every field
    // the format stores came through, without a comparison of events field by field.
    std::vector<uint8_t> a, b;
    once.Encode(want, a);
    again.Encode(got, b);
    EXPECT_EQ(a, b) << int(want.kind);
    EXPECT_EQ(got.quietBefore, want.quietBefore);
    EXPECT_EQ(got.correctionMs, want.correctionMs);
  }
  // Decode moves the position on by what it read, so after the last event it must stand exactly at
  // the end.
  EXPECT_EQ(at, bytes.size());
  std::vector<uint8_t> file = Header(), body = Chunk(bytes);
  file.insert(file.end(), body.begin(), body.end());
  // The list closes with an End fact, which makes the recording complete. The events come back
  // with header, length and check sum taken off.
  auto c = rf::Read(file);
  EXPECT_EQ(c.status, rf::Contents::Complete) << c.why;
  EXPECT_EQ(c.events, bytes);
}

// Reads a recording back into events with one codec from start to end, across the chunks. At the
// first event that cannot be decoded it stops and returns those before it.
std::vector<rf::Event> EventsOf(const std::vector<uint8_t>& file) {
  rf::Contents c = rf::Read(file);
  std::vector<rf::Event> events;
  rf::Codec reader;
  for (size_t at = 0; at < c.events.size();) {
    rf::Event e;
    std::string why;
    if (!reader.Decode(c.events.data(), c.events.size(), at, e, why)) break;
    events.push_back(e);
  }
  return events;
}

std::vector<uint8_t> FileOf(const std::vector<rf::Event>& events) {
  std::vector<uint8_t> file = Header(), chunk;
  rf::Codec writer;
  // The loop runs one pass beyond the last event, and that pass writes out the chunk still open.
  // The size is looked at after an event is added, so a chunk may go over 60000 bytes but no event
  // is split between two. An empty list gives the header alone.
  for (size_t i = 0; i <= events.size(); i++) {
    if (i < events.size()) writer.Encode(events[i], chunk);
    if (!chunk.empty() && (i == events.size() || chunk.size() > 60000)) {
      auto c = Chunk(chunk);
      file.insert(file.end(), c.begin(), c.end());
      chunk.clear();
    }
  }
  return file;
}

// Recordings whose answers are not the game's (as a crafted file may
// give): the game goes its way or the replay stops with 2, never a crash.
TEST(Replay, OtherAnswersNeverCrashTheGame) {
  Board b = BoardAtStart(SmallField);
  auto live = Record(FolderWith("replay-other-live", SmallField), WholeRun(b, b));
  ASSERT_EQ(live.code, 0) << live.err;
  const std::vector<rf::Event> events = EventsOf(live.File("rec.tgr"));
  ASSERT_GT(events.size(), 50u);
  // A fixed start value gives the same 30 changes in every run, so a failing round can be
  // repeated. The lowest bits of such a generator repeat after a few steps, so they are shifted
  // out before the remainder is taken.
  uint32_t random = 12345;
  auto next = [&](uint32_t n) {
    random = random * 1103515245u + 12345u;
    return (random >> 8) % n;
  };
  // Each round one answer changed at some point of the run: the game
  // plays up to there as recorded, then goes another way.
  for (int round = 0; round < 30; round++) {
    std::vector<rf::Event> other = events;
    for (int tries = 0; tries < 100; tries++) {
      // The index runs from 1 to size - 1: the Start event stays as it is. Up to 100 draws are
      // made, because the drawn event may be of a kind that is left unchanged here.
      rf::Event& e = other[1 + next(uint32_t(other.size() - 1))];
      bool changed = true;
      switch (e.kind) {
        // Half of the clock answers stay below 500 hundredths, 5 seconds; the other half may fall
        // anywhere in a day.
        case rf::Kind::Clock: e.hasDelta = true, e.delta = next(2) ? next(500) : next(rf::HundredthsPerDay); break;
        case rf::Kind::Mouse:
          e.hasButtons = true, e.buttons = uint8_t(next(4));
          // x reaches 329 and y 204, so some positions lie outside the 320 x 200 screen.
          e.position = 2, e.x = int16_t(next(330)), e.y = int16_t(next(205));
          break;
        case rf::Kind::KeyTest: e.answer = !e.answer; break;
        case rf::Kind::Key: e.key = uint8_t(next(256)); break;
        case rf::Kind::Fact:
          if (e.fact == rf::Fact::FileRead)
            for (auto& byte : e.data) byte = uint8_t(next(3) ? byte : next(256));
          else if (e.fact == rf::Fact::Seed || e.fact == rf::Fact::Memory)
            e.number = next(0x7FFFFFFF);
          else
            changed = false;
          break;
        default: changed = false; break;
      }
      if (changed) break;
    }
    auto dir = support::Folder("replay-other");
    WriteBytes(dir / "other.tgr", [&] {
      auto f = FileOf(other);
      return std::string(f.begin(), f.end());
    }());
    auto r = Replay(dir, dir / "other.tgr");
    // The exit codes a run may end with here; a crash by a signal or an abort is none of them. A
    // sanitizer may report an error and let the program go on to a normal code, so its words are
    // looked for on stderr as well.
    const int ends[] = {0, 2, 3, 5, 100, 101, 103, 203};
    EXPECT_NE(std::find(std::begin(ends), std::end(ends), r.code), std::end(ends)) << round << ": " << r.code << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << round << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << round << r.err;
  }
}

// Damaged, cut and foreign recordings: exit code 2 and a message saying
// which, nothing played (but a cut recording, up to its cut).
TEST(Replay, ARecordingGoesOverAnEarlierOneAndNothingElse) {
  // A slip of the name (--record KWB.Hai) leaves the highscores as they are.
  auto dir = FolderWith("replay-over", SmallField);
  WriteBytes(dir / "script.txt", ToGame + "key esc\nwait 1\nkey enter\nwait 10\n");
  const std::string text = "Anna\r\n12\r\n";
  const std::vector<uint8_t> scores(text.begin(), text.end());
  WriteBytes(dir / "KWB.Hai", text);
  // The scores must be unchanged afterwards, which also shows that the game was not played: a quit
  // would have written the file.
  auto refused = RunWith(dir, "script.txt --record KWB.Hai");
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("will not record into KWB.Hai"), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.File("KWB.Hai") == scores);
  // An earlier recording, and an empty file, are recorded over.
  auto first = RunWith(dir, "script.txt --record rec.tgr");
  ASSERT_EQ(first.code, 0) << first.err;
  WriteBytes(dir / "empty.tgr", std::string());
  for (const char* name : {"rec.tgr", "empty.tgr"}) {
    auto again = RunWith(dir, std::string("script.txt --record ") + name);
    EXPECT_EQ(again.code, 0) << name << ": " << again.err;
    EXPECT_GT(again.File(name).size(), 100u) << name;
  }
}

TEST(Replay, DamagedCutAndForeignRecordingsAreToldApart) {
  auto live = Record(FolderWith("replay-bad-live", SmallField), ToGame + "wait 6\nkey esc\nwait 1\nkey enter\nwait 10\n");
  ASSERT_EQ(live.code, 0);
  const std::vector<uint8_t> good = live.File("rec.tgr");
  ASSERT_GT(good.size(), 200u);
  // Gives a damaged copy; the good recording itself stays whole for the other cases.
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  // The chunks' starts: the header, then length, events, check sum.
  std::vector<size_t> chunks;
  for (size_t at = rf::HeaderSize; at < good.size();) {
    chunks.push_back(at);
    size_t n = 0, shift = 0, p = at;
    for (;; shift += 7) {
      // Seven bits of the length in each byte, the lowest first, with the top bit set while more
      // follow. 300 is stored as 0xAC 0x02: 44 + (2 << 7). The next chunk begins after the n event
      // bytes and the 4 of the check sum.
      n |= size_t(good[p] & 0x7F) << shift;
      if (!(good[p++] & 0x80)) break;
    }
    at = p + n + 4;
  }
  // The cases reach up to chunks[3], whose start also marks the end of chunk 2: the byte before it
  // is the last of that chunk's check sum.
  ASSERT_GT(chunks.size(), 3u);
  std::vector<uint8_t> badEvent = Header(), start, bad;
  rf::Codec writer;
  writer.Encode(Start(), start);
  auto startChunk = Chunk(start);
  badEvent.insert(badEvent.end(), startChunk.begin(), startChunk.end());
  // Copied while it holds only the header and the Start event, so that each of the two recordings
  // gets its own second chunk.
  auto wrong = badEvent;
  // Chunk puts a correct check sum on this byte, so the damage can be found only when the event is
  // decoded.
  bad = Chunk({uint8_t(5 << 3 | 2)});  // a Delay with a flag it has not
  badEvent.insert(badEvent.end(), bad.begin(), bad.end());
  // An event that is well formed but is not what the game asks for straight after its start. It
  // shows up only in playing, which is why this case counts as one that plays.
  rf::Event key;
  key.kind = rf::Kind::Key;
  key.key = 'x';
  std::vector<uint8_t> keyBytes;
  writer.Encode(key, keyBytes);
  auto keyChunk = Chunk(keyBytes);
  wrong.insert(wrong.end(), keyChunk.begin(), keyChunk.end());

  // "says" is a piece of the message expected on stderr; "plays" tells whether the game was
  // started, seen by whether end.json was dumped. The text of the newer form names its number, 2,
  // so it has to change together with the format's version.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
    bool plays;
  } cases[] = {
      {"empty", {}, "is empty", false},
      {"foreign", {0x89, 'P', 'N', 'G', '\r', '\n', 26, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0}, "is no Tiefgrab replay", false},
      {"the header cut", std::vector<uint8_t>(good.begin(), good.begin() + 9), "cut short before anything was recorded", false},
      {"only the header", Header(), "cut short before anything was recorded", false},
      {"a newer form", with([](auto& b) { b[rf::MagicSize] = rf::Version + 1; }), "is of a newer form (2)", false},
      {"form 0", with([](auto& b) { b[rf::MagicSize] = 0; }), "is no Tiefgrab replay", false},
      {"a flipped byte", with([&](auto& b) { b[(chunks[2] + chunks[3]) / 2] ^= 0x10; }), "is damaged at byte", false},
      {"a flipped check sum", with([&](auto& b) { b[chunks[3] - 1] ^= 1; }), "check sum does not fit", false},
      {"bytes after the end", with([](auto& b) { b.push_back(1); }), "bytes after the end", false},
      {"a length of nothing", with([&](auto& b) { b[chunks[1]] = 0; }), "a chunk of no possible length", false},
      {"an event of no known form", badEvent, "an event with unknown flags", false},
      {"a run of another game", wrong, "it is not a run of this game", true},
      {"cut in a chunk", std::vector<uint8_t>(good.begin(), good.begin() + long(chunks[chunks.size() / 2] + 3)),
       "the recording ends here: it was cut short", true},
      {"cut between chunks", std::vector<uint8_t>(good.begin(), good.begin() + long(chunks[chunks.size() / 2])),
       "the recording ends here: it was cut short", true},
  };
  for (const auto& c : cases) {
    auto dir = support::Folder("replay-bad");
    WriteBytes(dir / "bad.tgr", std::string(c.bytes.begin(), c.bytes.end()));
    auto r = Replay(dir, dir / "bad.tgr", "wait 5000\nstate end.json\n");
    EXPECT_EQ(r.code, 2) << c.name;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    // Exit code 2 alone does not tell a refused recording from one played up to its fault; the
    // dump does.
    EXPECT_EQ(r.Exists("end.json"), c.plays) << c.name;
    EXPECT_FALSE(r.Exists("KWB.DAT")) << c.name;
  }
  // Cut in the middle, it first plays up to its cut: the game got past
  // the notice.
  auto dir = support::Folder("replay-cut");
  auto cut = std::vector<uint8_t>(good.begin(), good.begin() + long(chunks[chunks.size() / 2]));
  WriteBytes(dir / "cut.tgr", std::string(cut.begin(), cut.end()));
  auto r = Replay(dir, dir / "cut.tgr", "wait 5000\nstate end.json\n");
  EXPECT_NE(r.err.find("was cut short: it plays up to its cut"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Taste dr"), std::string::npos) << r.out;
  // Cut just before its end, as the game ended: the whole run plays, its
  // files written, and it still says that it was cut.
  auto end = support::Folder("replay-cut-end");
  // Only the last chunk is dropped, and with it the end of the recording, so the replay still
  // reaches the writing of both files.
  WriteBytes(end / "cut.tgr", std::string(good.begin(), good.begin() + long(chunks.back())));
  r = Replay(end, end / "cut.tgr");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("the recording ends here: it was cut short"), std::string::npos) << r.err;
  EXPECT_TRUE(r.Exists("KWB.DAT") && r.Exists("KWB.Hai"));
  // Neither a folder nor a missing file plays.
  for (const char* path : {".", "no-such.tgr"}) {
    auto n = Replay(dir, path);
    EXPECT_EQ(n.code, 2) << path;
    EXPECT_NE(n.err.find("replay"), std::string::npos) << n.err;
  }
}

}  // namespace

// The headless runner: every command of its script, and its errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/headless/script.h"
#include "tests/support.h"

using support::RunScript;
using support::ToGame;

namespace {

// Drives the headless runner by short scripts and judges each run by its exit code, its output and
// the files it leaves. RunScript takes a name and the script text, and ToGame is put before the
// commands that need the running game. The exit codes tell the outcomes apart: 2 for a script that
// does not parse, 3 for one that ends before the game does, 0 for a game that ended itself. Two
// tests call script::Parse directly, to see the commands, the keys and the reported line without a
// run.
TEST(Runner, AnUnparsableLineEndsWithCode2NamingTheLine) {
  const char* bad[] = {"wait x", "key nosuchkey", "move 1", "press middle", "vram", "fly 1 2",
                       "wait 1\nclock 10:00:00", "clock 25:00:00", "memory -5"};
  for (const char* line : bad) {
    auto r = RunScript("runner-bad", std::string("# comment\n\n") + line + "\n");
    EXPECT_EQ(r.code, 2) << line;
    EXPECT_NE(r.err.find("line "), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << "nothing ran for: " << line;
  }
  auto r = RunScript("runner-bad-line", "wait 1\n\nbogus\n");
  EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
}

TEST(Runner, LinesOfOnlyWhiteSpaceAreBlank) {
  std::vector<script::Command> commands;
  std::string error;
  int line = 0;
  // The vertical tab, form feed, blank and tab must yield no command, so the two waits are the
  // whole result.
  EXPECT_TRUE(script::Parse("wait 1\n\x0b\n \f \t\nwait 2\n", commands, error, line)) << error;
  EXPECT_EQ(commands.size(), 2u);
  EXPECT_FALSE(script::Parse("wait 1\n\x0b key\n", commands, error, line));
  EXPECT_EQ(line, 2);
}

// Typed text and key names are what a DOS keyboard could give: a
// character outside its character set is no key, as in the window.
TEST(Runner, CharactersOutsideTheDosCharacterSetAreNoKeys) {
  std::vector<script::Command> commands;
  std::string error;
  int line = 0;
  ASSERT_TRUE(script::Parse("type 5\xe2\x82\xac J\xc3\xbcrgen\n", commands, error, line)) << error;  // "5€ Jürgen"
  ASSERT_EQ(commands.size(), 1u);
  // Nine characters go in and eight keys come out: the euro sign is dropped without an error,
  // while ü becomes its single code page 437 byte, 0x81.
  EXPECT_EQ(commands[0].keys, (std::vector<uint8_t>{'5', ' ', 'J', 0x81, 'r', 'g', 'e', 'n'}));
  // Unlike type, key names a single key, so a character without one leaves nothing to press and
  // the line is an error.
  EXPECT_FALSE(script::Parse("key \xe2\x82\xac\n", commands, error, line));
  EXPECT_TRUE(script::Parse("key \xc3\xbc\n", commands, error, line)) << error;
  // The vector still held the earlier type command, so finding 0x81 at index 0 shows that Parse
  // replaces old commands instead of appending.
  EXPECT_EQ(commands[0].keys, (std::vector<uint8_t>{0x81}));
}

TEST(Runner, AScriptThatEndsFirstExitsWith3WithoutSaving) {
  auto r = RunScript("runner-ends", ToGame + "wait 1\n");
  EXPECT_EQ(r.code, 3);
  EXPECT_FALSE(r.Exists("KWB.DAT"));
  EXPECT_FALSE(r.Exists("KWB.Hai"));
}

TEST(Runner, WaitRunsInVirtualTime) {
  // The prompt must appear between 9.9 and 10.1 virtual seconds; the exact comparison here also
  // rules out any earlier output after the title.
  auto early = RunScript("runner-wait", "wait 9.9\n");
  EXPECT_EQ(early.out, "Tiefgrab - Minensuche in drei Dimensionen, 1994\n");
  auto later = RunScript("runner-wait", "wait 10.1\n");
  EXPECT_NE(later.out.find("Taste drücken ..."), std::string::npos);
}

TEST(Runner, DumpsHaveTheirFormats) {
  auto r = RunScript("runner-dumps", ToGame +
                                         "vram v.bin\npalette p.bin\ntext t.bin\npng s.png\nstate s.json\n"
                                         "sound snd.txt\n");
  EXPECT_EQ(r.code, 3);
  // A byte a pixel gives 320 x 200 = 64000, three bytes for each of 256 colours 768, and two bytes
  // for each of 80 x 25 text cells 4000.
  EXPECT_EQ(r.File("v.bin").size(), 64000u);
  EXPECT_EQ(r.File("p.bin").size(), 768u);
  EXPECT_EQ(r.File("t.bin").size(), 4000u);
  auto png = r.File("s.png");
  ASSERT_GT(png.size(), 8u);
  // The first byte of a PNG signature is not a letter, so the name is read from bytes 1 to 3; the
  // size check above keeps that range inside the file.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  auto s = r.Json("s.json");
  for (const char* k : {"DimX", "DimY", "DimZ", "MinePercent", "CurrentLayer", "ViewAxis", "MarkCount", "Cube",
                        "Marks", "ClockRunning", "StartSeconds", "ElapsedSeconds", "MineHit", "GameWon",
                        "AllMarked", "TimedOut", "MelodyOn", "SoundOn", "KeyDeeper", "KeyHigher",
                        "HighscoreNames", "HighscoreScores", "GrainIndex", "Mode"})
    EXPECT_TRUE(s.contains(k)) << k;
  // 1728 is 12 x 12 x 12 and 1000 is 10 x 10 x 10, so Cube has two more places along each axis
  // than Marks.
  EXPECT_EQ(s["Cube"].size(), 1728u);
  EXPECT_EQ(s["Marks"].size(), 1000u);
  EXPECT_EQ(s["HighscoreNames"][0][0], "3D-Chef...");
  EXPECT_EQ(s["HighscoreScores"][0].size(), 7u);
  EXPECT_EQ(s["Mode"], "graphics");
  // The melody has started: the log holds lines "ms hz".
  auto sndBytes = r.File("snd.txt");
  std::string snd(sndBytes.begin(), sndBytes.end());
  EXPECT_NE(snd.find(' '), std::string::npos);
  auto text = support::TextDump{r.File("t.bin")};
  EXPECT_EQ(text.Text(1, 1, 8), "Tiefgrab");
}

TEST(Runner, SameScriptSameDumpsByteForByte) {
  // The clock line has to come first, because one that follows a wait is refused as a script
  // error.
  std::string script = "clock 10:00:00\n" + ToGame + "click 30 30\nrclick 50 50\nwait 1\nvram v.bin\nstate s.json\nsound snd.txt\n";
  auto a = RunScript("runner-det-a", script);
  auto b = RunScript("runner-det-b", script);
  EXPECT_EQ(a.File("v.bin"), b.File("v.bin"));
  EXPECT_EQ(a.File("s.json"), b.File("s.json"));
  EXPECT_EQ(a.File("snd.txt"), b.File("snd.txt"));
}

TEST(Runner, ClockSetsTheTimeOfDayAtStart) {
  auto r = RunScript("runner-clock", "clock 08:30:00.50\n" + ToGame + "click 30 30\nwait 0.5\nstate s.json\n");
  auto s = r.Json("s.json");
  // The click may open a cell or hit a mine; both count as a started game.
  ASSERT_TRUE(s["ClockRunning"].get<bool>() || s["MineHit"].get<bool>());
  int start = s["StartSeconds"];
  // The clock runs on from 30600 seconds, so the start must lie 10 to 30 seconds later, in
  // 30610..30630, which leaves room for the way to the game.
  EXPECT_GE(start, 8 * 3600 + 30 * 60 + 10);
  EXPECT_LE(start, 8 * 3600 + 30 * 60 + 30);
}

TEST(Runner, MoveClampsToTheRangesTheGameSet) {
  auto r = RunScript("runner-move", ToGame + "move 0 0\nwait 0.1\nvram a.bin\nmove 400 300\nwait 0.1\nvram b.bin\n");
  auto a = r.File("a.bin"), b = r.File("b.bin");
  // The cross's centre shows one pixel left of and above the mouse: (5, 3)
  // and (313, 195) at the range limits 6/314 and 4/196.
  EXPECT_EQ(a[3 * 320 + 5], 111 ^ 96);  // over the frame colour 96
  // The offset is y * 320 + x, here 62713, and 111 ^ 96 is 15: the cross is combined with the
  // frame colour by XOR, not painted over it.
  EXPECT_EQ(b[195 * 320 + 313], 111 ^ 96);
}

TEST(Runner, KeysAndClicksReachTheGame) {
  auto r = RunScript("runner-input", ToGame + "key 2\nwait 0.5\nrclick 30 30\nwait 0.3\nstate s.json\n");
  auto s = r.Json("s.json");
  EXPECT_EQ(s["CurrentLayer"], 2);
  EXPECT_EQ(s["MarkCount"], 1);
}

TEST(Runner, CloseEndsTheGameInOrder) {
  // The wait after close gives the game virtual time to finish; a script that ran out first would
  // end with 3 instead of 0.
  auto r = RunScript("runner-close", ToGame + "close\nwait 5\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.Exists("KWB.DAT"));
  EXPECT_TRUE(r.Exists("KWB.Hai"));
  EXPECT_NE(r.out.find("See ya soon ..."), std::string::npos);
}

TEST(Runner, MemorySetsTheLargestFreeBlock) {
  // With too little memory the exit effect is skipped; the screen stays
  // as the quit dialog left it instead of all colour 253.
  std::string quit = ToGame + "key esc\nwait 1\nkey enter\nwait 1\nvram v.bin\nwait 5\n";
  auto full = RunScript("runner-mem-full", quit);
  auto lowMem = RunScript("runner-mem-low", "memory 100000\n" + quit);
  auto v = full.File("v.bin");
  EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](uint8_t p) { return p == 253; }));
  auto w = lowMem.File("v.bin");
  // One pixel of another colour is enough here, as the claim is only that the screen was not
  // filled.
  EXPECT_FALSE(std::all_of(w.begin(), w.end(), [](uint8_t p) { return p == 253; }));
  EXPECT_EQ(lowMem.code, 0);
}

}  // namespace

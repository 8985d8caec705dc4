// The options dialog, the help pages, the quit confirmation and the
// melody, as a player uses them.
#include <gtest/gtest.h>

#include <sstream>

#include "dialogs/dialogs.h"
#include "music/melody.h"
#include "platform/console.h"
#include "platform/core.h"
#include "tests/game_support.h"
#include "tests/golden.h"
#include "tests/play_support.h"

using namespace playsupport;
using support::RunIn;
using support::RunScript;
using support::ToGame;

namespace {

// Plays the game through scripts of clicks, keys and waits and checks what each run leaves behind:
// states as JSON, screen memory, sound logs, KWB.DAT and the exit code. The scripts are strings
// joined from ToGame, the fragments below and commands that dump a file at a chosen moment, so the
// order of the pieces is the order of play. One test calls QuitConfirmation directly instead and
// feeds it keys through core.
const std::string OpenOptions = "click 260 170\nwait 0.5\n";
const std::string Close = "click 170 18\nwait 0.5\n";
std::string Times(int n, const std::string& s) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}
// On each row the button at x 158 raises the value and the one at x 194 lowers it.
const std::string MinusX = "click 194 53\n", PlusX = "click 158 53\n", MinusY = "click 194 63\n",
                  MinusZ = "click 194 73\n", PlusPercent = "click 158 128\n", MinusPercent = "click 194 128\n";

// Reads pairs of milliseconds and Hz until no further pair can be read. A frequency of 0 means
// that the speaker fell silent.
std::vector<std::pair<long, long>> SoundLog(const support::Run& r, const std::string& name) {
  std::vector<std::pair<long, long>> log;
  std::istringstream in(support::Slurp(r.dir / name));
  long ms, hz;
  while (in >> ms >> hz) log.push_back({ms, hz});
  return log;
}

// The whole dialog as it opens, and after a state, a value and a key
// have been changed, pixel for pixel against its committed pictures.
TEST(Options, TheDrawing) {
  auto r = RunScript("options-drawing", ToGame + OpenOptions + "vram a.bin\npalette p.bin\n" + PlusPercent +
                                            "click 175 137\nwait 0.3\nclick 124 103\nwait 0.2\nkey f10\nwait 0.5\n"
                                            "move 100 140\nwait 0.3\nvram b.bin\n");
  // Both pictures are compared through the one palette dumped when the dialog opened.
  golden::Expect("options", r.File("a.bin"), r.File("p.bin"), layout::Dialog);
  golden::Expect("options-changed", r.File("b.bin"), r.File("p.bin"), layout::Dialog);
}

// Values and states redrawn over their old selves look as if drawn
// fresh: the melody off and on, the percentage 1 -> 8 -> 7, X 10 -> 9.
TEST(Options, ARedrawEqualsAFreshDrawing) {
  // Both runs leave the pointer at the same spot before the dump, so that the cursor cannot
  // account for a difference.
  const std::string park = "move 300 190\nwait 0.3\nvram v.bin\n";
  auto changed = RunScript("options-redraw", ToGame + OpenOptions + "click 75 137\nwait 0.3\nclick 75 137\nwait 0.3\n" +
                                                 Times(7, PlusPercent) + MinusPercent + MinusX + "wait 0.3\n" + park);
  // The lines of the file are X, Y, Z, the percentage, the deeper key and the higher key. The
  // first four are the values that the clicks of the other run arrive at.
  auto fresh = RunIn(FolderWith("options-fresh", "9\r\n10\r\n10\r\n7\r\n2.\r\n1.\r\n"), ToGame + OpenOptions + park);
  auto a = changed.File("v.bin"), b = fresh.File("v.bin");
  // The sizes are asserted first because the loop below indexes both dumps without a check.
  ASSERT_EQ(a.size(), 64000u);
  ASSERT_EQ(b.size(), 64000u);
  int differing = 0;
  for (int y = layout::Dialog.y1; y <= layout::Dialog.y2; y++)
    for (int x = layout::Dialog.x1; x <= layout::Dialog.x2; x++)
      if (a[size_t(y * 320 + x)] != b[size_t(y * 320 + x)]) {
        // Only the first five differing pixels are reported one by one; the count goes on for the
        // final check.
        if (differing++ < 5) ADD_FAILURE() << "differs at (" << x << ", " << y << ")";
      }
  EXPECT_EQ(differing, 0);
}

// At 1 % the 10 x 10 stones of each X column give one mine. Seven clicks take X from 10 to 3 and
// the eighth to 2, which is 200 stones and two mines; the ninth is refused.
TEST(Options, MinusForXWorksDownToTwoMines) {
  auto r = RunScript("options-minus-x", ToGame + OpenOptions + Times(7, MinusX) + "state a.json\n" + MinusX +
                                            "state b.json\n" + MinusX + "state c.json\n" + Close + "state d.json\n");
  EXPECT_EQ(r.Json("a.json")["DimX"], 3);
  EXPECT_EQ(r.Json("b.json")["DimX"], 2);
  EXPECT_EQ(r.Json("c.json")["DimX"], 2);  // one column would give one mine
  auto d = r.Json("d.json");
  EXPECT_EQ(d["DimX"], 2);
  EXPECT_EQ(d["ViewAxis"], 1);
}

TEST(Options, ClicksJustOutsideAControlDoNothing) {
  // The points lie 3 pixels from the centre of a step button, or 9 pixels from that of a switch,
  // so they pin down the edges of the areas that react.
  auto r = RunScript("options-outside", ToGame + OpenOptions +
                                            "click 191 53\nclick 197 53\nclick 194 50\nclick 194 56\nclick 155 53\n"
                                            "click 161 53\nclick 158 131\nclick 66 137\nclick 184 137\nstate s.json\n");
  auto s = r.Json("s.json");
  EXPECT_EQ(s["DimX"], 10);
  EXPECT_EQ(s["MinePercent"], 1);
  EXPECT_TRUE(s["MelodyOn"].get<bool>());
  EXPECT_TRUE(s["SoundOn"].get<bool>());
}

// The field has 25 stones, and 8 % of them is 2 mines. One less in X or Y leaves 20 stones and
// 1.6, cut to 1; 7 % gives 1.75, also cut to 1; and Z cannot go below one layer. Each of the four
// clicks must therefore be refused.
TEST(Options, NothingDecreasesAtFiveByFiveByOneAtEightPercent) {
  auto r = RunIn(FolderWith("options-small", SmallField),
                 ToGame + OpenOptions + MinusX + MinusY + MinusZ + MinusPercent + "state s.json\n");
  auto s = r.Json("s.json");
  EXPECT_EQ(s["DimX"], 5);
  EXPECT_EQ(s["DimY"], 5);
  EXPECT_EQ(s["DimZ"], 1);
  EXPECT_EQ(s["MinePercent"], 8);
}

TEST(Options, StepsStopAtTheirCaps) {
  // Nine steps up from 1 % would reach 10 %, so the value has to stop at 8 on the way. X starts at
  // its cap of 10.
  auto r = RunScript("options-caps", ToGame + OpenOptions + Times(9, PlusPercent) + PlusX + "state s.json\n");
  EXPECT_EQ(r.Json("s.json")["MinePercent"], 8);
  EXPECT_EQ(r.Json("s.json")["DimX"], 10);
}

// The press and the two moves, all inside the minus button for X, make three steps, from 10 to 7.
// The half second of holding still that follows must add none.
TEST(Options, HoldingTheButtonWhileMovingRepeatsTheStep) {
  auto r = RunScript("options-hold", ToGame + OpenOptions +
                                         "move 193 52\nwait 0.1\npress left\nwait 0.1\nmove 194 53\nwait 0.1\n"
                                         "move 195 54\nwait 0.1\nwait 0.5\nrelease left\nwait 0.1\nstate s.json\n");
  EXPECT_EQ(r.Json("s.json")["DimX"], 7);
}

TEST(Options, KeyCaptureTakesOnlyAcceptableKeys) {
  // Escape, Return and the comma are refused and the capture keeps waiting, so F10 is taken
  // without a second click on the field.
  auto r = RunScript("options-keys", ToGame + OpenOptions +
                                         "click 124 103\nwait 0.2\nkey esc\nwait 0.2\nkey enter\nwait 0.2\nkey ,\n"
                                         "wait 0.2\nkey f10\nwait 0.3\nstate a.json\nvram a.bin\n"
                                         "click 124 103\nwait 0.2\nkey down\nwait 0.3\nstate b.json\n"
                                         "click 124 113\nwait 0.2\nkey w\nwait 0.3\nstate c.json\n");
  // An extended key is stored as 0 and its scan code, a plain key as its character and a full
  // stop.
  EXPECT_EQ(r.Json("a.json")["KeyDeeper"], (std::vector<int>{0, 68}));
  EXPECT_EQ(r.Json("b.json")["KeyDeeper"], (std::vector<int>{0, 80}));
  EXPECT_EQ(r.Json("c.json")["KeyHigher"], (std::vector<int>{'w', '.'}));
  // "F10" is shown in the key field in colour 108.
  auto v = r.File("a.bin");
  int shown = 0;
  for (int y = 95; y <= 108; y++)
    for (int x = 115; x <= 140; x++) shown += v[size_t(y * 320 + x)] == 108;
  EXPECT_GT(shown, 15);
}

TEST(Options, AKeyTypedWithAnotherWaitingIsStoredWithAFullStop) {
  // "k" and the text end mark arrive together: the pair would be written
  // raw into KWB.DAT and break it at the next start.
  auto r = RunScript("options-key-pair", ToGame + OpenOptions + "click 124 103\nwait 0.2\ntype k\x1a\nwait 0.5\n"
                                                             "state s.json\n" + Close +
                                                             "key esc\nwait 1\nkey enter\nwait 5\n");
  EXPECT_EQ(r.Json("s.json")["KeyDeeper"], (std::vector<int>{'k', '.'}));
  // The file is read after Escape and Return have ended the game, so it shows what would be loaded
  // at the next start.
  auto dat = r.File("KWB.DAT");
  EXPECT_EQ(std::string(dat.begin(), dat.end()), "10\r\n10\r\n10\r\n1\r\nk.\r\n1.\r\n");
}

TEST(Options, ClosingWithoutChangesKeepsTheGameAndNotItsTime) {
  // The safe stone comes from a run of its own, so the test rests on both runs laying the same
  // mines.
  Board b = BoardAtStart("");
  Stone safe = b.Safe()[0];
  // One step up and one down leave the percentage as it was, and that must count as no change when
  // the dialog closes.
  auto r = RunScript("options-keep", ToGame + Click(safe) + "wait 0.5\nstate a.json\n" + OpenOptions + "wait 30\n" +
                                         PlusPercent + MinusPercent + Close + "state b.json\n");
  auto a = r.Json("a.json"), s = r.Json("b.json");
  EXPECT_EQ(a["Cube"], s["Cube"]);
  EXPECT_TRUE(s["ClockRunning"].get<bool>());
  // The dialog's time is taken off by moving StartSeconds forward by as much. The wait is 30
  // seconds, and the short waits and clicks around it account for the two seconds of margin.
  int shift = s["StartSeconds"].get<int>() - a["StartSeconds"].get<int>();
  EXPECT_GE(shift, 30);
  EXPECT_LE(shift, 32);
  EXPECT_LE(s["ElapsedSeconds"].get<int>(), 2);
}

// Going from 1 % to 2 % doubles the mines from 10 to 20, so the cube cannot stay the same. The new
// game has no marks, and its clock stands still although the old one had been started by a click.
TEST(Options, ChangingThePercentageStartsANewGame) {
  Board b = BoardAtStart("");
  auto r = RunScript("options-new", ToGame + Click(b.Safe()[0]) + "rclick 17 14\nwait 0.3\nstate a.json\n" +
                                        OpenOptions + PlusPercent + Close + "state b.json\n");
  auto a = r.Json("a.json"), s = r.Json("b.json");
  EXPECT_NE(a["Cube"], s["Cube"]);
  EXPECT_EQ(s["MinePercent"], 2);
  EXPECT_EQ(s["MarkCount"], 0);
  EXPECT_FALSE(s["ClockRunning"].get<bool>());
}

TEST(Options, DialogTimeAcrossMidnightIsNotCounted) {
  std::string start = "clock 23:59:30\n";
  // The board is looked up with the same clock line as the run under test, so that both start from
  // the same time of day.
  Board b = BoardAtStart("", start + ToGame);
  auto r = RunScript("options-midnight", start + ToGame + Click(b.Safe()[0]) + "wait 0.5\nstate a.json\n" + OpenOptions +
                                             "wait 30\n" + Close + "state b.json\n");
  auto a = r.Json("a.json"), s = r.Json("b.json");
  // StartSeconds wraps at midnight, so the plain difference can be negative: from 86,380 to 10 it
  // is -86,370, which the added day turns into 30.
  int shift = (s["StartSeconds"].get<int>() - a["StartSeconds"].get<int>() + 86400) % 86400;
  EXPECT_GE(shift, 30);
  EXPECT_LE(shift, 32);
  EXPECT_LE(s["ElapsedSeconds"].get<int>(), 2);
}

TEST(Options, MusicGoesOnWhileTheDialogAndTheKeyCaptureWait) {
  // The sound effects are switched off first, so that what the log gains afterwards comes from the
  // melody. Each log holds the whole run so far, and its growth between two dumps shows the notes
  // played in between. No step of melody 1 lasts longer than 0.35 seconds, so three seconds of it
  // bring at least eight changes, well over the five asked for.
  auto r = RunScript("options-music", ToGame + OpenOptions + "click 175 137\nwait 0.2\nsound a.txt\nwait 3\n"
                                                             "sound b.txt\nclick 124 103\nwait 3\nsound c.txt\n"
                                                             "state s.json\n");
  EXPECT_FALSE(r.Json("s.json")["SoundOn"].get<bool>());
  auto a = SoundLog(r, "a.txt"), bl = SoundLog(r, "b.txt"), c = SoundLog(r, "c.txt");
  EXPECT_GT(bl.size(), a.size() + 5);  // notes while the dialog is open, sound effects off
  EXPECT_GT(c.size(), bl.size() + 5);  // and while a key is awaited
}

TEST(Music, GoesOnWhileTheHelpAndTheQuitConfirmationWait) {
  // The first two logs enclose three seconds of the open help. Two clicks then turn its page and
  // close it, and Escape opens the quit confirmation for the other two logs.
  auto r = RunScript("music-dialogs", ToGame + "click 260 184\nwait 0.3\nsound a.txt\nwait 3\nsound b.txt\n"
                                               "click 100 100\nwait 0.2\nclick 100 100\nwait 0.3\nkey esc\nwait 0.3\n"
                                               "sound c.txt\nwait 3\nsound d.txt\n");
  EXPECT_GT(SoundLog(r, "b.txt").size(), SoundLog(r, "a.txt").size() + 5);
  EXPECT_GT(SoundLog(r, "d.txt").size(), SoundLog(r, "c.txt").size() + 5);
}

TEST(Options, SwitchingTheMelodyOffAndOnRestartsMelodyOne) {
  // Five seconds of play carry the melody past its first note, so hearing that note again shows a
  // restart and not a continuation.
  auto r = RunScript("options-melody", ToGame + "wait 5\n" + OpenOptions + "click 75 137\nwait 0.5\nstate off.json\n"
                                                "sound off.txt\nwait 1\nsound still.txt\nclick 75 137\nwait 0.1\n"
                                                "state on.json\nwait 0.5\nsound on.txt\n");
  EXPECT_FALSE(r.Json("off.json")["MelodyOn"].get<bool>());
  EXPECT_TRUE(r.Json("on.json")["MelodyOn"].get<bool>());
  auto off = SoundLog(r, "off.txt"), still = SoundLog(r, "still.txt"), on = SoundLog(r, "on.txt");
  EXPECT_EQ(off.back().second, 0);
  // A second passes between the two dumps, and an equal length proves that no note was started in
  // it.
  EXPECT_EQ(still.size(), off.size());
  ASSERT_GT(on.size(), still.size());
  // The index is the length of the earlier log, so this is the first change after the melody came
  // back on.
  EXPECT_EQ(on[still.size()].second, 587);  // '`', the first note of melody 1
}

TEST(Help, BothPagesShowTheirLinesAndAHeldButtonDoesNotTurnThePage) {
  // The press that opens the help is held for a second: page 1 stays.
  auto r = RunScript("help-pages", ToGame + "move 260 184\nwait 0.05\npress left\nwait 1\nvram held.bin\n"
                                            "release left\nwait 0.2\nvram p1.bin\nclick 100 100\nwait 0.3\n"
                                            "vram p2.bin\nclick 100 100\nwait 0.5\nvram closed.bin\n");
  // Counts the pixels of colour 107 in the eight pixel rows of one text line. Zero means that the
  // line is blank.
  auto band = [](const std::vector<uint8_t>& v, int y) {
    int n = 0;
    for (int yy = y + 2; yy <= y + 9; yy++)
      for (int x = 18; x <= 205; x++) n += v[size_t(yy * 320 + x)] == 107;
    return n;
  };
  auto p1 = r.File("p1.bin"), p2 = r.File("p2.bin"), held = r.File("held.bin");
  for (int y : {8, 23, 33, 43, 53, 63, 73, 83, 93, 103, 133}) EXPECT_GT(band(p1, y), 10) << y;
  // The line at 113 is blank on page 1 and written on page 2, which is how the held picture is
  // told apart further down.
  EXPECT_EQ(band(p1, 113), 0);
  EXPECT_EQ(band(p1, 123), 0);
  for (int y : {8, 23, 33, 43, 53, 63, 73, 83, 93, 103, 113, 133}) EXPECT_GT(band(p2, y), 10) << y;
  EXPECT_EQ(band(held, 113), 0);  // still page 1
  EXPECT_EQ(band(r.File("closed.bin"), 23), 0);
}

TEST(Help, KeysStayForThePlayLoopAndTimeIsNotCounted) {
  Board b = BoardAtStart("");
  // Escape is pressed while the help is open. The help must not swallow it: the play loop finds it
  // after the second click has closed the help, and opens the quit confirmation.
  auto r = RunScript("help-keys", ToGame + Click(b.Safe()[0]) + "wait 0.3\nstate a.json\nclick 260 184\nwait 0.3\n"
                                          "key esc\nwait 20\nclick 100 100\nwait 0.3\nclick 100 100\nwait 0.5\n"
                                          "state b.json\nvram v.bin\n");
  auto v = r.File("v.bin");
  EXPECT_EQ(v[69 * 320 + 88], 145);  // the quit confirmation's sign
  int shift = r.Json("b.json")["StartSeconds"].get<int>() - r.Json("a.json")["StartSeconds"].get<int>();
  EXPECT_GE(shift, 20);
  EXPECT_LE(shift, 22);
}

TEST(Quit, TheDrawing) {
  // The pointer is moved to the lower right, away from all the points sampled below, so that the
  // cursor covers none of them.
  auto r = RunScript("quit-drawing", ToGame + "move 300 190\nwait 0.1\nkey esc\nwait 0.5\nvram v.bin\n");
  auto v = r.File("v.bin");
  auto P = [&](int x, int y) { return int(v[size_t(y * 320 + x)]); };
  struct S {
    int x, y, c;
    const char* what;
  };
  const S samples[] = {{47, 100, 134, "post, first line"}, {48, 100, 133, "post"},     {50, 100, 131, "post"},
                       {51, 100, 130, "post, fifth line"}, {80, 35, 134, "beam"},      {80, 39, 130, "beam, fifth"},
                       {100, 120, 130, "ground"},         {20, 120, 130, "ground end"}, {85, 66, 144, "sign frame"},
                       {86, 67, 146, "sign inner frame"}, {88, 69, 145, "sign face"},  {80, 89, 144, "box outline"},
                       {82, 91, 146, "box inside"},       {105, 92, 148, "box marks"}, {117, 95, 148, "box marks"},
                       {100, 50, 143, "rope"},            {99, 40, 143, "knot"},       {95, 87, 143, "hanger"},
                       {100, 88, 143, "hanger bar"},      {100, 86, 144, "bar"},       {150, 140, 255, "background"}};
  for (const auto& s : samples) EXPECT_EQ(P(s.x, s.y), s.c) << s.what;
  // The lettering is checked only by how many pixels have its colour on the whole screen, not by
  // its shape.
  int question = 0, escape = 0, name = 0;
  for (int i = 0; i < 64000; i++) {
    question += v[size_t(i)] == 149;
    escape += v[size_t(i)] == 150;
    name += v[size_t(i)] == 147;
  }
  EXPECT_GT(question, 100);
  EXPECT_GT(escape, 40);
  EXPECT_GT(name, 10);
}

TEST(Quit, ReturnEndsEveryOtherKeyResumesTheSameGame) {
  Board b = BoardAtStart("");
  // The cursor key is in the list because it arrives as two bytes, which have to count as one
  // answer.
  for (const char* key : {"esc", "j", "space", "down"}) {
    SCOPED_TRACE(key);
    auto r = RunScript("quit-decline", ToGame + Click(b.Safe()[0]) + "rclick 37 28\nwait 0.3\nstate a.json\n"
                                                "key esc\nwait 10\nkey " + key + "\nwait 0.5\nstate b.json\n");
    // A run whose game was still going when the script ran out gives 3; the one ended by Return
    // below gives 0.
    EXPECT_EQ(r.code, 3);
    auto a = r.Json("a.json"), s = r.Json("b.json");
    EXPECT_EQ(a["Cube"], s["Cube"]);
    EXPECT_EQ(a["Marks"], s["Marks"]);
    // The ten seconds spent in the confirmation are added to StartSeconds, so they do not count as
    // playing time.
    int shift = s["StartSeconds"].get<int>() - a["StartSeconds"].get<int>();
    EXPECT_GE(shift, 10);
    EXPECT_LE(shift, 11);
  }
  auto yes = RunScript("quit-yes", ToGame + "key esc\nwait 1\nkey enter\nwait 5\n");
  EXPECT_EQ(yes.code, 0);
}

// The dialog reads the key and at most one more that waits with it: an
// extended key's second byte, or a key typed in the same moment. Nothing
// of either is left for the game to read.
TEST(Quit, TheAnswerTakesAKeyAndWhatCameWithItNoMore) {
  gamesupport::Screen();
  gamesupport::Field(5, 5, 1, {});
  MelodyOn = false;
  const struct {
    const char* what;
    std::vector<uint8_t> keys;
    bool answer;
    std::vector<uint8_t> left;
  } cases[] = {
      {"Return", {13}, true, {}},
      {"cursor up, two bytes", {0, 72}, false, {}},
      {"F10, two bytes", {0, 68}, false, {}},
      {"Return and a key with it", {13, 'x'}, true, {}},
      {"j and Escape with it", {'j', 27}, false, {}},
      {"j and two keys with it", {'j', 27, 'k'}, false, {'k'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys are queued before the call, since nothing here could push one while
    // QuitConfirmation waits.
    for (uint8_t k : c.keys) core::PushKey(k);
    EXPECT_EQ(QuitConfirmation(), c.answer);
    // Emptying the queue shows what the dialog left and also keeps it from reaching the next case.
    std::vector<uint8_t> left;
    while (console::KeyPressed()) left.push_back(console::ReadKey());
    EXPECT_EQ(left, c.left);
  }
}

TEST(Music, MelodyOneOnsetsFollowTheNotation) {
  auto r = RunScript("music-onsets", ToGame + "wait 8\nsound s.txt\n");
  auto log = SoundLog(r, "s.txt");
  // Melody 1 step by step: the pitch (0 for the rest) and the length in
  // hundredths.
  const std::pair<int, int> steps[] = {{587, 17}, {659, 17}, {523, 17}, {440, 35}, {494, 17}, {392, 35},
                                       {294, 17}, {330, 17}, {262, 17}, {220, 35}, {247, 17}, {196, 35},
                                       {147, 17}, {165, 17}, {131, 17}, {110, 35}, {123, 17}, {110, 17},
                                       {104, 17}, {98, 35},   {0, 17},   {196, 35}};
  // Find the melody's first note after the game started.
  size_t i = 0;
  while (i < log.size() && log[i].second != 587) i++;
  // The loop reads up to log[i + 21], so the log must reach that far past the first note.
  ASSERT_LT(i + 22, log.size());
  // A step's length is the time to the next change, so the last entry only marks where the one
  // before it ends, and 21 steps are checked. The rest counts as a step too, being logged as 0 Hz.
  for (size_t k = 0; k + 1 < 22; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(log[i + k].second, steps[k].first);
    long length = log[i + k + 1].first - log[i + k].first;
    // Hundredths become milliseconds here: the first note, 17 long, must last 170 ms, give or take
    // 20.
    EXPECT_NEAR(length, steps[k].second * 10, 20);
  }
}

}  // namespace

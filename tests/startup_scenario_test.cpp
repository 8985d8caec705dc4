// Start-up and shut-down as a player meets them, through the headless
// runner, and the window program without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support.h"

using support::RunScript;
using support::TextDump;
using support::ToGame;

namespace {

const std::string Notice = "Tiefgrab - Minensuche in drei Dimensionen, 1994";

TEST(StartUp, MessagesInOrderAndColour) {
  // The key comes at 10.5 s because earlier ones don't end the wait. The first state is taken 0.5
  // s after it, the second 1.5 s after it, so the switch to graphics must fall between the two.
  auto r = RunScript("start-messages", "wait 10.5\nkey enter\nwait 0.5\ntext t.bin\nstate s.json\nwait 1\nstate g.json\n");
  TextDump t{r.File("t.bin")};
  EXPECT_EQ(t.Text(1, 1, int(Notice.size())), Notice);
  EXPECT_EQ(t.Attr(1, 1), 12);
  // The dump holds the screen's code page 437, where 0x81 is the u umlaut. The literal is split
  // because the c after it would otherwise be read as another hex digit.
  EXPECT_EQ(t.Text(1, 2, 17), "Taste dr\x81""cken ...");
  EXPECT_EQ(t.Attr(1, 2), 7);
  EXPECT_EQ(t.Text(1, 3, 22), "Maus-Treiber erkannnt.");
  EXPECT_EQ(t.Text(1, 4, 18), "VGA-Karte erkannt.");
  EXPECT_EQ(r.Json("s.json")["Mode"], "text");  // the one-second delay
  EXPECT_EQ(r.Json("g.json")["Mode"], "graphics");
  EXPECT_EQ(r.out.substr(0, Notice.size() + 1), Notice + "\n");
}

TEST(StartUp, KeysDuringTheNoticeDoNotEndTheWait) {
  auto r = RunScript("start-early-keys", "wait 3\nkey a\nwait 2\nkey enter\nwait 6\ntext t.bin\n");
  TextDump t{r.File("t.bin")};
  EXPECT_EQ(t.Text(1, 2, 5), "Taste");
  EXPECT_EQ(t.Text(1, 3, 5), "     ");  // still waiting at 11 s
  auto later = RunScript("start-later-key", "wait 3\nkey a\nwait 8\nkey b\nwait 0.1\ntext t.bin\n");
  EXPECT_EQ(TextDump{later.File("t.bin")}.Text(1, 3, 5), "Maus-");
}

TEST(StartUp, FirstCubeHasItsMinesAndCounts) {
  for (const char* settings : {"10\r\n10\r\n10\r\n1\r\n2.\r\n1.\r\n", "10\r\n10\r\n10\r\n8\r\n2.\r\n1.\r\n",
                               "4\r\n9\r\n2\r\n6\r\n2.\r\n1.\r\n"}) {
    auto dir = support::Folder("start-cube");
    support::WriteBytes(dir / "KWB.DAT", settings);
    auto r = support::RunIn(dir, ToGame + "state s.json\n");
    auto s = r.Json("s.json");
    int X = s["DimX"], Y = s["DimY"], Z = s["DimZ"], p = s["MinePercent"];
    auto cube = s["Cube"].get<std::vector<int>>();
    int mines = int(std::count(cube.begin(), cube.end(), 27));
    // The division drops the remainder: 1 and 8 percent of 1000 stones are 10 and 80 mines, and 6
    // percent of 4 * 9 * 2 = 72 is 4.32, so 4.
    EXPECT_EQ(mines, p * X * Y * Z / 100);
    for (int z = 1; z <= Z; z++)
      for (int y = 1; y <= Y; y++)
        for (int x = 1; x <= X; x++) {
          // The cube is stored 12 by 12 by 12 with the stones at 1 to 10, so every stone has
          // neighbours inside the array: the largest index used is 11 + 132 + 1584 = 1727. A mine
          // is 27, which no count can reach, as a stone has at most 26 neighbours.
          int c = cube[size_t(x + 12 * y + 144 * z)];
          if (c == 27) continue;
          int n = 0;
          for (int dz = -1; dz <= 1; dz++)
            for (int dy = -1; dy <= 1; dy++)
              for (int dx = -1; dx <= 1; dx++) n += cube[size_t(x + dx + 12 * (y + dy) + 144 * (z + dz))] == 27;
          ASSERT_EQ(c, n);
        }
  }
}

TEST(ShutDown, GoodbyeTicksFilesAndExitCode) {
  auto r = RunScript("shutdown", ToGame + "key esc\nwait 1\nsound before.txt\nkey enter\nwait 5\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(support::Slurp(r.dir / "KWB.DAT"), "10\r\n10\r\n10\r\n1\r\n2.\r\n1.\r\n");
  EXPECT_EQ(r.File("KWB.Hai").size(), 720u);
  EXPECT_NE(r.out.find("See ya soon ...\n" + Notice + "\n"), std::string::npos);
}

// Reads pairs of milliseconds and frequency in file order, up to the first text that is not a
// number.
std::vector<std::pair<long, long>> SoundLog(const std::filesystem::path& file) {
  std::vector<std::pair<long, long>> log;
  std::istringstream in(support::Slurp(file));
  long ms, hz;
  while (in >> ms >> hz) log.push_back({ms, hz});
  return log;
}

TEST(ShutDown, GoodbyeLineTicksOncePerCharacterEvery100ms) {
  // Return is pressed at 16.15 s; the first run finds the first tick, the
  // second looks just before the program ends.
  std::string quit = ToGame + "key esc\nwait 1\nkey enter\n";
  auto first = RunScript("shutdown-ticks", quit + "wait 0.8\nsound s.txt\nwait 3\n");
  long firstTick = -1;
  for (auto [t, f] : SoundLog(first.dir / "s.txt"))
    if (f == 20 && firstTick < 0) firstTick = t;
  ASSERT_GT(firstTick, 16150);
  char wait[32];
  // The 15th tick comes 1400 ms after the first, so the log is taken 50 ms after it. With a first
  // tick at 16200 the wait is 1.5 s. The 16150 here and in the check above is the time of Return,
  // so both must follow any change to the length of ToGame or of the quit keys.
  std::snprintf(wait, sizeof wait, "wait %.3f\n", (firstTick + 1450 - 16150) / 1000.0);
  auto r = RunScript("shutdown-ticks", quit + wait + "sound all.txt\nwait 3\n");
  std::vector<long> ticks;
  for (auto [t, f] : SoundLog(r.dir / "all.txt"))
    if (f == 20) ticks.push_back(t);
  // One tick for each of the 15 characters, the spaces included.
  ASSERT_EQ(ticks.size(), std::string("See ya soon ...").size());
  for (size_t i = 1; i < ticks.size(); i++) EXPECT_NEAR(ticks[i] - ticks[i - 1], 100, 2);
}

TEST(ShutDown, AFailedSettingsFileStillSavesTheHighscores) {
  auto dir = support::Folder("shutdown-dat-error");
  std::filesystem::create_directory(dir / "KWB.DAT");  // cannot be replaced by a file
  auto r = support::RunIn(dir, ToGame + "key esc\nwait 1\nkey enter\nwait 5\n");
  // The failure must still be reported: the exit code is not 0, and the error text names the file
  // and that same code.
  EXPECT_NE(r.code, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "KWB.Hai"));
  EXPECT_NE(r.err.find("KWB.DAT"), std::string::npos);
  EXPECT_NE(r.err.find(std::to_string(r.code)), std::string::npos);
}

TEST(ShutDown, ClosingTheWindowAnywhereWritesBothFiles) {
  struct Case {
    const char* where;
    std::string script;
  };
  const Case cases[] = {
      {"play loop", ToGame + "click 30 30\nwait 1\n"},
      {"intro", "wait 10.5\nkey enter\nwait 3\n"},
      {"options", ToGame + "click 260 170\nwait 1\n"},
      {"help", ToGame + "click 260 184\nwait 1\n"},
      {"quit confirmation", ToGame + "key esc\nwait 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    auto r = RunScript("close-anywhere", c.script + "close\nwait 5\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.Exists("KWB.DAT"));
    EXPECT_TRUE(r.Exists("KWB.Hai"));
    EXPECT_NE(r.out.find("See ya soon ..."), std::string::npos);
    // The files come before the goodbye: a script that stops the program
    // a moment after the close finds them.
    auto hurried = RunScript("close-anywhere", c.script + "close\nwait 0.2\n");
    // After 0.2 s the goodbye line, about 1.5 s long, is still running, so the script ends first
    // and the code is 3 instead of 0.
    EXPECT_EQ(hurried.code, 3);
    EXPECT_TRUE(hurried.Exists("KWB.DAT") && hurried.Exists("KWB.Hai"));
  }
  // The files a close writes are those a confirmed quit writes.
  const std::string raised = ToGame + "click 260 170\nwait 0.5\nclick 158 128\nclick 170 18\nwait 0.5\n";
  // Both runs make the same clicks and differ only in how they leave, so any difference between
  // the files comes from the way out.
  auto closed = RunScript("close-files", raised + "close\nwait 5\n");
  auto quit = RunScript("quit-files", raised + "key esc\nwait 1\nkey enter\nwait 5\n");
  EXPECT_EQ(closed.File("KWB.DAT"), quit.File("KWB.DAT"));
  EXPECT_EQ(closed.File("KWB.Hai"), quit.File("KWB.Hai"));
  // Each of the three sizes takes four bytes, "10" and the line end, so byte 12 is the first digit
  // of the fourth line, the percentage, which was 1 before the clicks.
  EXPECT_EQ(closed.File("KWB.DAT")[12], '2');  // the raised percentage
  auto early = RunScript("close-notice", "wait 2\nclose\nwait 1\n");
  EXPECT_EQ(early.code, 0);
  EXPECT_FALSE(early.Exists("KWB.DAT"));  // nothing was read, nothing to keep
}

TEST(StartUp, WithoutADisplayTheTextStepsRunInTheTerminal) {
  if (std::string(TIEFGRAB_WINDOWED).empty()) GTEST_SKIP() << "the window program is not built";
  auto dir = support::Folder("no-display");
  // Both display variables are unset and SDL is held to x11, so it can't find a screen through
  // another driver. The command changes folder first, so the program's path must be absolute, and
  // the empty input means that no key ever arrives.
  std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 '" +
                    TIEFGRAB_WINDOWED + "' </dev/null >out.txt 2>err.txt";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string out = support::Slurp(dir / "out.txt");
  // In the terminal the umlaut is expected in UTF-8, not as the single byte of the text screen.
  EXPECT_EQ(out, Notice + "\nTaste drücken ...\nKein Maus-Treiber erkannt !\n");
  EXPECT_NE(support::Slurp(dir / "err.txt").find("no window"), std::string::npos);  // and says why
  EXPECT_FALSE(std::filesystem::exists(dir / "KWB.DAT"));
}

}  // namespace

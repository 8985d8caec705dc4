// The game screen at the moments a player looks at it, through the
// headless runner, against committed pictures: a mark and an unmark, a
// layer deeper and higher, each turn of the cube, the review of a lost
// game with its crossed-out buttons, and the timeout screen. The state
// dump cannot tell a missing repaint, and the window and the page are
// held to the runner, which would share the game's own faults; these
// pictures are held to what was looked at once and committed.
#include <gtest/gtest.h>

#include "tests/golden.h"
#include "tests/play_support.h"

using namespace playsupport;
using support::RunIn;
using support::ToGame;

namespace {

// The cursor parked on the panel's frame, clear of every text.
const std::string Park = "move 300 195\nwait 0.3\n";

std::string Shot(const std::string& name) { return Park + "vram " + name + ".bin\n"; }

// Marks and layers only: the clock stands still, so nothing in the
// pictures depends on how long the clicks take.
TEST(Moments, MarksAndLayers) {
  const std::string settings = "10\r\n10\r\n3\r\n1\r\n2.\r\n1.\r\n";
  Stone a{3, 2, 1}, b{7, 9, 1}, c{10, 10, 2};
  auto r = RunIn(FolderWith("moments-layers", settings),
                 ToGame + Mark(a) + Shot("mark") + "palette p.bin\n" + Mark(b) + Mark(b) + Shot("unmark") +
                     "key 2\nwait 0.5\n" + Shot("deeper") + Mark(c) + "key 1\nwait 0.5\n" + Shot("higher") +
                     "state s.json\n");
  auto s = r.Json("s.json");
  ASSERT_EQ(s["MarkCount"], 2);
  ASSERT_FALSE(s["ClockRunning"].get<bool>());
  golden::ExpectGameScreen("moments-mark", r.File("mark.bin"), r.File("p.bin"));
  // A mark set and taken away again leaves the screen as it was.
  golden::ExpectGameScreen("moments-mark", r.File("unmark.bin"), r.File("p.bin"));
  golden::ExpectGameScreen("moments-deeper", r.File("deeper.bin"), r.File("p.bin"));
  golden::ExpectGameScreen("moments-higher", r.File("higher.bin"), r.File("p.bin"));
}

// A cube of 4 x 7 x 2 with two marks, turned to each axis and back: the
// field's shape, the marks where they belong, the selection frame and
// the layer column with the new number of layers.
TEST(Moments, EachTurnOfTheCube) {
  const std::string settings = "4\r\n7\r\n2\r\n8\r\n2.\r\n1.\r\n";
  auto r = RunIn(FolderWith("moments-axes", settings),
                 ToGame + Mark({1, 1, 1}) + Mark({4, 6, 1}) + "palette p.bin\nclick 100 170\nwait 0.5\n" +
                     Shot("axis-2") + "click 170 170\nwait 0.5\n" + Shot("axis-3") + "click 40 170\nwait 0.5\n" +
                     Shot("axis-1") + "state s.json\n");
  ASSERT_EQ(r.Json("s.json")["ViewAxis"], 1);
  for (const char* name : {"axis-2", "axis-3", "axis-1"})
    golden::ExpectGameScreen(std::string("moments-") + name, r.File(std::string(name) + ".bin"), r.File("p.bin"));
}

// A game lost by its first left click, with a mine marked and a wrong
// mark: the review shows every mine, crosses the wrong mark and crosses
// out "Optionen" and "Hilfe".
TEST(Moments, TheReviewOfALostGame) {
  Board b = BoardAtStart(SmallField);
  auto mines = b.Mines();
  Stone wrong = b.Safe().back();
  auto r = RunIn(FolderWith("moments-review", SmallField),
                 ToGame + Mark(mines[0]) + Mark(wrong) + Click(mines[1]) + "wait 3\n" + Shot("review") +
                     "palette p.bin\nstate s.json\n");
  ASSERT_TRUE(r.Json("s.json")["MineHit"].get<bool>());
  golden::ExpectGameScreen("moments-review", r.File("review.bin"), r.File("p.bin"));
}

// The time running out at 1 %: five minutes after the first click, the
// highscore screen with its blinking "TIMEOUT !!!".
TEST(Moments, TheTimeoutScreen) {
  Board b = BoardAtStart("");
  auto r = RunIn(FolderWith("moments-timeout", ""), ToGame + Click(b.Safe()[0]) + "wait 305\ntext t.bin\nstate s.json\n");
  ASSERT_TRUE(r.Json("s.json")["TimedOut"].get<bool>());
  golden::ExpectTextScreen("moments-timeout", r.File("t.bin"));
}

}  // namespace

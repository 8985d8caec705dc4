// The play loop as a player drives it: the clock, uncovering and marking,
// winning, losing, the buttons, the layer keys and the time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/play_support.h"
#include "tests/screen_support.h"

using namespace playsupport;
using support::RunIn;
using support::ToGame;

namespace {

class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    board = BoardAtStart(SmallField);
    ASSERT_EQ(board.Mines().size(), 2u);
  }
  support::Run Go(const std::string& name, const std::string& actions, const std::string& settings = SmallField) {
    return RunIn(FolderWith(name, settings), ToGame + actions);
  }
  Board board;
};

TEST_F(Play, TheClockStartsOnTheFirstLeftClickOnAnUnmarkedStone) {
  Stone safe = board.Safe()[0], other = board.Safe()[1];
  auto r = Go("play-clock", Mark(safe) + "wait 0.5\nstate marked.json\n" + Click(safe) +
                                "wait 0.5\nstate clicked-marked.json\n" + Click(other) + "wait 0.2\nstate started.json\n");
  auto marked = r.Json("marked.json"), clickedMarked = r.Json("clicked-marked.json"),
       started = r.Json("started.json");
  EXPECT_FALSE(marked["ClockRunning"].get<bool>());
  EXPECT_FALSE(clickedMarked["ClockRunning"].get<bool>());
  EXPECT_LT(clickedMarked["Cube"][size_t(safe.x + 12 * safe.y + 144)].get<int>(), 28);
  EXPECT_TRUE(started["ClockRunning"].get<bool>());
  EXPECT_GE(started["Cube"][size_t(other.x + 12 * other.y + 144)].get<int>(), 28);
}

TEST_F(Play, AClickOnAnUncoveredStoneChangesNothingAndKeepsTheStartTime) {
  Stone safe = board.Safe()[0];
  auto r = Go("play-uncovered", Click(safe) + "wait 1.5\nstate a.json\n" + Click(safe) + "wait 0.3\nstate b.json\n");
  auto a = r.Json("a.json"), b = r.Json("b.json");
  EXPECT_EQ(a["Cube"], b["Cube"]);
  EXPECT_TRUE(b["ClockRunning"].get<bool>());
  EXPECT_EQ(a["StartSeconds"], b["StartSeconds"]);  // the running clock is not started again
  EXPECT_GE(b["ElapsedSeconds"].get<int>(), 1);
}

TEST_F(Play, TheFirstClickMayHitAMine) {
  auto r = Go("play-first-mine", Click(board.Mines()[0]) + "wait 3\nstate s.json\n");
  auto s = r.Json("s.json");
  EXPECT_TRUE(s["MineHit"].get<bool>());
  EXPECT_TRUE(s["ClockRunning"].get<bool>());
  EXPECT_EQ(s["Mode"], "graphics");
}

TEST_F(Play, MoreMarksThanMinesMakeTheMinesCounterNegative) {
  auto safe = board.Safe();
  auto r = Go("play-negative", Mark(safe[0]) + Mark(safe[1]) + Mark(safe[2]) + "wait 0.3\nstate s.json\nvram v.bin\n");
  EXPECT_EQ(r.Json("s.json")["MarkCount"], 3);
  auto v = r.File("v.bin");
  // " -1": the middle segment alone in the second position, a 1 in the third.
  EXPECT_EQ(v[26 * 320 + 236], 99);
  EXPECT_EQ(v[22 * 320 + 236], 100);
  EXPECT_EQ(v[24 * 320 + 254], 99);
}

// The mines counter as the player reads it after each mark and unmark:
// the mines less the marks, below zero too.
TEST_F(Play, TheMinesCounterShowsEveryMarkAndUnmark) {
  auto safe = board.Safe();
  std::string script = "move 300 190\nwait 0.2\nvram v0.bin\n";
  const std::vector<std::pair<Stone, std::string>> steps = {
      {safe[0], "  1"}, {safe[1], "  0"}, {safe[2], " -1"}, {safe[2], "  0"}, {safe[1], "  1"}, {safe[0], "  2"}};
  for (size_t i = 0; i < steps.size(); i++)
    script += Mark(steps[i].first) + "move 300 190\nwait 0.2\nvram v" + std::to_string(i + 1) + ".bin\n";
  auto r = Go("play-mines-counter", script);
  EXPECT_EQ(screen::CounterText(r.File("v0.bin"), screen::MinesCounter), "  2");
  for (size_t i = 0; i < steps.size(); i++)
    EXPECT_EQ(screen::CounterText(r.File("v" + std::to_string(i + 1) + ".bin"), screen::MinesCounter), steps[i].second)
        << "after step " << i + 1 << (i >= 3 ? ", an unmark" : ", a mark");
}

TEST_F(Play, MarkingTheLastMineWinsWhenNothingSafeIsLeft) {
  auto m = board.Mines();
  auto r = Go("play-win-marks", ClickAll(board.Safe()) + "wait 0.3\nstate before.json\n" + Mark(m[0]) + Mark(m[1]) +
                                     "wait 4\nstate after.json\n");
  auto before = r.Json("before.json"), after = r.Json("after.json");
  EXPECT_FALSE(before["GameWon"].get<bool>());
  EXPECT_TRUE(after["GameWon"].get<bool>());
  EXPECT_EQ(after["Mode"], "text");  // the highscore screen
}

TEST_F(Play, UncoveringTheLastSafeStoneAfterAllMarkedWins) {
  auto m = board.Mines();
  auto r = Go("play-win-uncover", Mark(m[0]) + Mark(m[1]) + "wait 0.3\nstate marked.json\n" + ClickAll(board.Safe()) +
                                       "wait 4\nstate after.json\n");
  auto marked = r.Json("marked.json");
  EXPECT_TRUE(marked["AllMarked"].get<bool>());
  EXPECT_FALSE(marked["GameWon"].get<bool>());
  EXPECT_EQ(r.Json("after.json")["Mode"], "text");
}

TEST_F(Play, RemovingAMarkNeverRunsTheWinTest) {
  auto m = board.Mines();
  Stone wrong = board.Safe().back();
  // Three marks, then the wrong one removed: two marks, both on mines, but
  // no test ran.
  auto r = Go("play-unmark", Mark(m[0]) + Mark(wrong) + Mark(m[1]) + Mark(wrong) + "wait 0.3\nstate a.json\n" +
                                 ClickAll(board.Safe()) + "wait 2\nstate b.json\n");
  auto a = r.Json("a.json"), b = r.Json("b.json");
  EXPECT_EQ(a["MarkCount"], 2);
  EXPECT_FALSE(a["AllMarked"].get<bool>());
  EXPECT_FALSE(b["GameWon"].get<bool>());
  EXPECT_EQ(b["Mode"], "graphics");
}

// How many stones a click on s opens in a one-layer field: the empty
// region around it and the numbered stones at its edge.
size_t OpenedByOneClick(const Board& b, Stone s) {
  std::vector<bool> seen(b.cube.size(), false);
  std::vector<Stone> todo{s};
  seen[size_t(s.x + 12 * s.y + 144)] = true;
  size_t opened = 0;
  while (!todo.empty()) {
    Stone c = todo.back();
    todo.pop_back();
    opened++;
    if (b.At(c.x, c.y, 1) != 0) continue;
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        Stone n{c.x + dx, c.y + dy, 1};
        if (n.x < 1 || n.x > b.X || n.y < 1 || n.y > b.Y || seen[size_t(n.x + 12 * n.y + 144)]) continue;
        seen[size_t(n.x + 12 * n.y + 144)] = true;
        todo.push_back(n);
      }
  }
  return opened;
}

TEST(PlayFirstClick, AGameWonByItsFirstClickScoresFullPoints) {
  // A start whose board one click opens entirely, after both mines are marked.
  for (int second = 0; second < 60; second++) {
    std::string clock = "clock 12:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + "\n";
    Board b = BoardAtStart(SmallField, clock + ToGame);
    auto safe = b.Safe();
    for (const Stone& s : safe) {
      if (b.At(s.x, s.y, 1) != 0 || OpenedByOneClick(b, s) != safe.size()) continue;
      auto m = b.Mines();
      auto r = RunIn(FolderWith("play-first-click-win", SmallField),
                     clock + ToGame + Mark(m[0]) + Mark(m[1]) + Click(s) + "wait 3\ntext t.bin\n");
      support::TextDump t{r.File("t.bin")};
      EXPECT_EQ(t.Text(16, 8, 7), "  50000");  // table 8 %, position 1
      EXPECT_EQ(t.Attr(16, 8), 12);
      return;
    }
  }
  FAIL() << "no start with a board that one click opens";
}

TEST_F(Play, BothButtonsDoNothingButReleasingTheRightCountsAsANewLeftPress) {
  auto safe = board.Safe();
  Stone a = safe[0], b = safe.back();
  ASSERT_LT(board.At(b.x, b.y, 1), 27);
  auto r = Go("play-both", "move " + At(a) + "\nwait 0.05\npress left\nwait 0.1\nstate one.json\nmove " + At(b) +
                               "\nwait 0.05\npress right\nwait 0.1\nstate both.json\nrelease right\nwait 0.1\n"
                               "release left\nwait 0.1\nstate s.json\n");
  auto both = r.Json("both.json"), s = r.Json("s.json");
  size_t ib = size_t(b.x + 12 * b.y + 144);
  EXPECT_EQ(both["MarkCount"], 0);
  EXPECT_EQ(both["Cube"][ib], r.Json("one.json")["Cube"][ib]);
  EXPECT_GE(s["Cube"][ib].get<int>(), 28);
  EXPECT_EQ(s["MarkCount"], 0);
}

TEST(PlayKeys, LayerKeysWorkWithTheMouseAnywhereAndFastPairsMatchNeither) {
  auto r = support::RunScript("play-keys", ToGame + "move 310 190\nwait 0.1\nkey 2\nwait 0.5\nstate a.json\nkey 2\n"
                                                    "wait 0.5\nkey 1\nwait 0.5\nstate b.json\ntype 21\nwait 0.5\n"
                                                    "state c.json\nkey 1\nwait 0.5\nkey 1\nwait 0.5\nstate d.json\n");
  EXPECT_EQ(r.Json("a.json")["CurrentLayer"], 2);
  EXPECT_EQ(r.Json("b.json")["CurrentLayer"], 2);
  EXPECT_EQ(r.Json("c.json")["CurrentLayer"], 2);
  EXPECT_EQ(r.Json("d.json")["CurrentLayer"], 1);  // the second "1" on layer 1 does nothing
}

// The layer column shows the layer on screen, after each key and each
// arrow, deeper and higher.
TEST(PlayKeys, TheLayerColumnFollowsTheLayerDeeperAndHigher) {
  const std::vector<std::pair<std::string, int>> steps = {
      {"key 2\n", 2}, {"key 2\n", 3}, {"key 1\n", 2}, {"click 225 138\n", 3}, {"click 225 56\n", 2}, {"key 1\n", 1}};
  std::string script = "move 300 190\nwait 0.2\nvram v0.bin\n";
  for (size_t i = 0; i < steps.size(); i++) {
    std::string n = std::to_string(i + 1);
    script += steps[i].first + "wait 0.3\nmove 300 190\nwait 0.2\nvram v" + n + ".bin\nstate s" + n + ".json\n";
  }
  auto r = support::RunScript("play-layer-column", ToGame + script);
  EXPECT_EQ(screen::LitLayerRows(r.File("v0.bin")), screen::TenLayerSegment(1));
  for (size_t i = 0; i < steps.size(); i++) {
    std::string n = std::to_string(i + 1);
    SCOPED_TRACE(steps[i].first);
    EXPECT_EQ(r.Json("s" + n + ".json")["CurrentLayer"], steps[i].second);
    EXPECT_EQ(screen::LitLayerRows(r.File("v" + n + ".bin")), screen::TenLayerSegment(steps[i].second));
  }
}

// Where a left click opens a stone: with the cross's centre (one pixel
// left of and above the mouse) on the first or last pixel of the stone's
// box, never with it on the gap beside the box, nor beyond the layer; at
// several sizes of the field. Every other stone of the one-layer field is
// marked, so a click opens the one stone it hits and nothing floods.
TEST(PlayHit, AClickOpensTheStoneAtTheEdgesOfItsBoxAndNothingInTheGaps) {
  for (const char* settings : {"10\r\n10\r\n1\r\n2\r\n2.\r\n1.\r\n", "5\r\n7\r\n1\r\n8\r\n2.\r\n1.\r\n",
                               "9\r\n3\r\n1\r\n8\r\n2.\r\n1.\r\n"}) {
    Board b = BoardAtStart(settings);
    SCOPED_TRACE(testing::Message() << b.X << " x " << b.Y << " stones");
    // Four safe stones as near as can be to the corners of the layer.
    std::vector<Stone> targets;
    for (Stone corner : {Stone{1, 1, 1}, Stone{b.X, 1, 1}, Stone{1, b.Y, 1}, Stone{b.X, b.Y, 1}}) {
      std::optional<Stone> best;
      for (const Stone& s : b.Safe()) {
        if (s.z != 1 || std::any_of(targets.begin(), targets.end(), [&](const Stone& t) { return t.x == s.x && t.y == s.y; }))
          continue;
        auto d = [&](const Stone& t) { return std::abs(t.x - corner.x) + std::abs(t.y - corner.y); };
        if (!best || d(s) < d(*best)) best = s;
      }
      ASSERT_TRUE(best);
      targets.push_back(*best);
    }
    struct Case {
      int mouseX, mouseY;
      std::optional<Stone> opens;
    };
    std::vector<Case> cases;
    auto cross = [](int x, int y) { return std::pair{x + 1, y + 1}; };  // the mouse for a cross centre
    for (const Stone& t : targets) {  // the gaps first: they open nothing
      ScreenRect box = layout::StoneBox(t.x, t.y);
      auto m = layout::StoneMiddle(t.x, t.y);
      for (auto [x, y] : {cross(box.x1 - 1, m.y - 1), cross(box.x2 + 1, m.y - 1), cross(box.x2 + 2, m.y - 1),
                          cross(m.x - 1, box.y1 - 1), cross(m.x - 1, box.y2 + 1)})
        cases.push_back({x, y, std::nullopt});
    }
    if (b.X < 10) cases.push_back({layout::StoneMiddle(b.X + 1, 1).x, layout::StoneMiddle(b.X + 1, 1).y, std::nullopt});
    if (b.Y < 10) cases.push_back({layout::StoneMiddle(1, b.Y + 1).x, layout::StoneMiddle(1, b.Y + 1).y, std::nullopt});
    // Then each target at one edge of its box: left, right, top, bottom.
    for (size_t i = 0; i < 4; i++) {
      const Stone& t = targets[i];
      ScreenRect box = layout::StoneBox(t.x, t.y);
      auto m = layout::StoneMiddle(t.x, t.y);
      auto [x, y] = i == 0 ? cross(box.x1, m.y - 1) : i == 1 ? cross(box.x2, m.y - 1)
                  : i == 2 ? cross(m.x - 1, box.y1) : cross(m.x - 1, box.y2);
      cases.push_back({x, y, t});
    }
    std::string script;
    for (int y = 1; y <= b.Y; y++)
      for (int x = 1; x <= b.X; x++)
        if (std::none_of(targets.begin(), targets.end(), [&](const Stone& t) { return t.x == x && t.y == y; }))
          script += Mark({x, y, 1});
    script += "wait 0.2\nstate s0.json\n";
    for (size_t k = 0; k < cases.size(); k++)
      script += "click " + std::to_string(cases[k].mouseX) + " " + std::to_string(cases[k].mouseY) + "\nwait 0.1\nstate s" +
                std::to_string(k + 1) + ".json\n";
    auto r = RunIn(FolderWith("play-hit", settings), ToGame + script);
    auto before = r.Json("s0.json")["Cube"];
    EXPECT_EQ(r.Json("s0.json")["MarkCount"], b.X * b.Y - 4);
    for (size_t k = 0; k < cases.size(); k++) {
      const Case& c = cases[k];
      SCOPED_TRACE(testing::Message() << "a click at " << c.mouseX << ", " << c.mouseY);
      auto s = r.Json("s" + std::to_string(k + 1) + ".json");
      std::vector<std::pair<int, int>> opened, expected;
      for (int y = 1; y <= b.Y; y++)
        for (int x = 1; x <= b.X; x++) {
          size_t i = size_t(x + 12 * y + 144);
          if (before[i].get<int>() < 28 && s["Cube"][i].get<int>() >= 28) opened.push_back({x, y});
        }
      if (c.opens) expected.push_back({c.opens->x, c.opens->y});
      EXPECT_EQ(opened, expected);
      EXPECT_FALSE(s["MineHit"].get<bool>());
      before = s["Cube"];
    }
  }
}

TEST(PlayTime, TheTimeLimitEndsAOnePercentGameAfterFiveMinutes) {
  int elapsed[2], n = 0;
  for (const char* clock : {"clock 12:00:00\n", "clock 23:58:00\n"}) {
    SCOPED_TRACE(clock);
    Board b = BoardAtStart("", clock + ToGame);
    Stone safe = b.Safe()[0];
    auto r = support::RunScript("play-timeout", clock + ToGame + Click(safe) + "wait 290\nstate a.json\nwait 12\n"
                                                                          "state b.json\ntext t.bin\n");
    auto a = r.Json("a.json"), s = r.Json("b.json");
    EXPECT_FALSE(a["TimedOut"].get<bool>());
    elapsed[n++] = a["ElapsedSeconds"].get<int>();
    EXPECT_GE(elapsed[n - 1], 289);
    EXPECT_LE(elapsed[n - 1], 291);
    EXPECT_TRUE(s["TimedOut"].get<bool>());
    EXPECT_EQ(s["Mode"], "text");
    support::TextDump t{r.File("t.bin")};
    EXPECT_EQ(t.Text(5, 3, 11), "TIMEOUT !!!");
  }
  // The same play from the same hundredth: across midnight not a second more or less.
  EXPECT_EQ(elapsed[0], elapsed[1]);
}

TEST(PlayNew, TheNewButtonStartsANewGameAtOnce) {
  auto r = support::RunScript("play-new", ToGame + "rclick 17 14\nclick 260 156\nwait 0.5\nstate s.json\n");
  auto s = r.Json("s.json");
  EXPECT_EQ(s["MarkCount"], 0);
  EXPECT_FALSE(s["ClockRunning"].get<bool>());
  EXPECT_FALSE(s["MineHit"].get<bool>());
}

TEST(PlayNew, AnEscapePendingWhenTheGameStartsEndsItAfterOnePass) {
  // Escape typed while " Neu" is drawing the next game reaches the quit
  // confirmation as soon as the new game's loop runs.
  auto r = support::RunScript("play-pending-esc", ToGame + "move 260 156\nwait 0.05\npress left\nwait 0.03\nkey esc\n"
                                                            "release left\nwait 1\nvram v.bin\nkey enter\nwait 4\n");
  auto v = r.File("v.bin");
  EXPECT_EQ(v[82 * 320 + 100], 145);  // the sign's face of the quit dialog, below its text
  EXPECT_EQ(r.code, 0);
}

TEST(PlayAxis, AnAxisButtonTurnsTheCube) {
  auto dir = FolderWith("play-axis", "4\r\n7\r\n2\r\n8\r\n2.\r\n1.\r\n");
  auto r = RunIn(dir, ToGame + "click 100 170\nwait 0.5\nstate a.json\nclick 100 170\nwait 0.3\nstate b.json\n"
                               "click 170 170\nwait 0.5\nstate c.json\nclick 40 170\nwait 0.5\nstate d.json\n");
  auto a = r.Json("a.json"), b = r.Json("b.json"), c = r.Json("c.json"), d = r.Json("d.json");
  EXPECT_EQ(a["ViewAxis"], 2);
  EXPECT_EQ(a["DimY"], 2);
  EXPECT_EQ(a["DimZ"], 7);
  EXPECT_EQ(b["ViewAxis"], 2);  // the active button does nothing
  EXPECT_EQ(c["ViewAxis"], 3);
  EXPECT_EQ(c["DimX"], 2);
  EXPECT_EQ(d["ViewAxis"], 1);
  EXPECT_EQ(d["DimX"], 4);
  EXPECT_EQ(d["DimY"], 7);
}

}  // namespace

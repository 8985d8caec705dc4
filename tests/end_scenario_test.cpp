// The end of a game: the board review after a mine, and the highscore and
// timeout screen with its name entry and the file KWB.Hai.
#include <gtest/gtest.h>

#include "scores/scores.h"
#include "tests/play_support.h"

using namespace playsupport;
using support::RunIn;
using support::TextDump;
using support::ToGame;

namespace {

std::string Hai(const std::vector<std::vector<int>>& tables) {
  // tables[p - 1] holds the six scores of table p; the names are "Name p j".
  std::string s;
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      bool given = size_t(p - 1) < tables.size() && !tables[size_t(p - 1)].empty();
      int score = given ? tables[size_t(p - 1)][size_t(j - 1)] : 7 - j;
      s += "Name " + std::to_string(p) + " " + std::to_string(j) + "\r\n";
      for (char c : std::to_string(score)) s += char(uint8_t(uint8_t(c) - HighscoreDigitShift));
      s += "\r\n";
    }
  return s;
}

// Plays the whole board: on each layer its mines marked, its safe stones
// clicked; moves down with the deeper key.
std::string WinScript(const Board& b, bool marksFirst = true) {
  std::string s;
  for (int z = 1; z <= b.Z; z++) {
    if (z > 1) s += "key 2\nwait 0.3\n";
    std::string marks, clicks;
    for (auto m : b.Mines())
      if (m.z == z) marks += Mark(m);
    for (auto c : b.Safe())
      if (c.z == z) clicks += Click(c);
    s += marksFirst ? marks + clicks : clicks + marks;
  }
  return s;
}

const std::vector<int> MineRowsImage(const char* const rows[9]) {
  std::vector<int> px;
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 13; c++) px.push_back(rows[r][c] == 'W' ? 111 : rows[r][c] == 'B' ? 112 : 2);
  return px;
}

const char* const MineRows[9] = {"WW..WWWWW..WW", "..WWBBBBBWW..", "...WBWBWBW...", "...WBBBBBW...", "....WBBBW....",
                                 "...WWBWBWW...", "..W.WBBBW.W..", "WW..WBBBW..WW", ".W...WWW...W."};

std::vector<int> Block(const std::vector<uint8_t>& v, const Stone& s) {
  std::vector<int> px;
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 13; x++)
      px.push_back(v[size_t((layout::StoneImageY(s.y) + y) * 320 + layout::StoneImageX(s.x) + x)]);
  return px;
}

TEST(Review, ShowsEveryMineAndEveryWrongMark) {
  Board b = BoardAtStart(SmallField);
  auto mines = b.Mines();
  auto numbered = b.Where([](int v) { return v >= 1 && v <= 26; });
  auto empty = b.Where([](int v) { return v == 0; });
  Stone wrong = numbered.back(), open = numbered.front();
  ASSERT_FALSE(wrong.x == open.x && wrong.y == open.y);
  auto r = RunIn(FolderWith("review-looks", SmallField),
                 ToGame + Mark(mines[0]) + Mark(wrong) + Click(open) + Click(mines[1]) + "wait 3\nmove 310 190\n"
                          "wait 0.2\nvram v.bin\n"
                          "state s.json\nclick 260 156\nwait 0.5\nvram after.bin\nstate after.json\n");
  auto v = r.File("v.bin");
  auto mine = MineRowsImage(MineRows);
  EXPECT_EQ(Block(v, mines[0]), mine);  // a correct mark looks like any mine
  EXPECT_EQ(Block(v, mines[1]), mine);
  auto crossed = Block(v, wrong);
  EXPECT_EQ(crossed[0], 106);         // the cross's corner
  EXPECT_EQ(crossed[12], 106);
  EXPECT_EQ(crossed[4 * 13 + 6], 106);  // its middle
  EXPECT_EQ(crossed[1 * 13 + 0], 2);    // the outer columns cleared
  // The opened stone keeps its look; no stone without a mine shows one.
  EXPECT_EQ(v[size_t(layout::StoneMiddle(open.x, open.y).y * 320 + layout::StoneFace(open.x, open.y).x1)], 98);
  for (auto e : empty)
    EXPECT_NE(v[size_t(layout::StoneMiddle(e.x, e.y).y * 320 + layout::StoneMiddle(e.x, e.y).x)], 111);
  EXPECT_EQ(v[size_t(168 * 320 + 300)], 99);  // the crossed-out buttons
  EXPECT_TRUE(r.Json("s.json")["MineHit"].get<bool>());
  auto after = r.File("after.bin");
  EXPECT_EQ(after[size_t(168 * 320 + 300)], 103);  // put back
  EXPECT_EQ(r.Json("after.json")["MarkCount"], 0);
}

// After a lost game and " Neu" in the review, Escape with two keys behind
// it (the second key ends the play loop without asking to quit) starts a
// new game; no mine was hit, so no flash and no review.
TEST(Review, TheNextGameForgetsTheLastMine) {
  Board b = BoardAtStart(SmallField);
  auto r = RunIn(FolderWith("review-forgets", SmallField),
                 ToGame + Click(b.Mines()[0]) + "wait 3\nclick 260 156\nwait 1\nsound before.txt\nstate new.json\n"
                          "key esc\nkey a\nkey b\nwait 2\nsound after.txt\nstate s.json\nvram v.bin\n");
  EXPECT_FALSE(r.Json("new.json")["MineHit"].get<bool>());
  auto s = r.Json("s.json");
  EXPECT_FALSE(s["MineHit"].get<bool>());
  EXPECT_EQ(s["Mode"], "graphics");
  EXPECT_EQ(r.File("v.bin")[size_t(168 * 320 + 300)], 103);  // the buttons are not crossed out
  // The sweep's last tone (300 * 300 mod 65536 Hz) once, for the lost game.
  auto sweeps = [&](const char* file) {
    std::string log = support::Slurp(r.dir / file);
    int n = 0;
    for (size_t at = log.find(" 24464\n"); at != std::string::npos; at = log.find(" 24464\n", at + 1)) n++;
    return n;
  };
  EXPECT_EQ(sweeps("before.txt"), 1);
  EXPECT_EQ(sweeps("after.txt"), 1) << "a second flash";
}

TEST(Review, BrowsingWithArrowsAndKeysWithinTheBounds) {
  const std::string field = "5\r\n5\r\n3\r\n8\r\n2.\r\n1.\r\n";
  Board b = BoardAtStart(field);
  Stone mine = b.Mines()[0];
  std::string toLayer;
  for (int z = 1; z < mine.z; z++) toLayer += "key 2\nwait 0.3\n";
  auto r = RunIn(FolderWith("review-browse", field),
                 ToGame + toLayer + Click(mine) + "wait 3\nkey 1\nwait 0.2\nkey 1\nwait 0.2\nkey 1\nwait 0.2\n"
                                                  "state top.json\nclick 225 56\nwait 0.2\nstate a.json\n"
                                                  "click 225 138\nwait 0.2\nstate b.json\nkey 2\nwait 0.2\nkey 2\n"
                                                  "wait 0.2\nkey 2\nwait 0.2\nstate bottom.json\nclick 225 56\nwait 0.2\n"
                                                  "state c.json\nrclick 225 56\nwait 0.2\nrclick 260 156\nwait 0.2\n"
                                                  "click 260 170\nwait 0.2\nclick 260 184\nwait 0.2\nclick 40 170\n"
                                                  "wait 0.2\nkey esc\nwait 0.2\nstate d.json\nvram d.bin\n"
                                                  "click 260 156\nwait 0.5\nstate e.json\n");
  EXPECT_EQ(r.Json("top.json")["CurrentLayer"], 1);
  EXPECT_EQ(r.Json("a.json")["CurrentLayer"], 1);  // the upper arrow on layer 1
  EXPECT_EQ(r.Json("b.json")["CurrentLayer"], 2);
  EXPECT_EQ(r.Json("bottom.json")["CurrentLayer"], 3);
  EXPECT_EQ(r.Json("c.json")["CurrentLayer"], 2);
  auto d = r.Json("d.json");
  EXPECT_EQ(d["CurrentLayer"], 2);  // right clicks, crossed-out buttons, axis buttons, Escape: nothing
  EXPECT_EQ(d["ViewAxis"], 1);
  EXPECT_TRUE(d["MineHit"].get<bool>());
  auto dv = r.File("d.bin");
  EXPECT_NE(dv[size_t(20 * 320 + 20)], 109);  // no dialog opened
  EXPECT_EQ(r.Json("e.json")["MarkCount"], 0);
  EXPECT_EQ(r.code, 3);
}

class Highscores : public ::testing::Test {
 protected:
  support::Run Win(const std::string& name, const std::string& field, const std::string& hai,
                   const std::string& after, bool marksFirst = true) {
    Board b = BoardAtStart(field);
    auto dir = FolderWith(name, field);
    if (!hai.empty()) support::WriteBytes(dir / "KWB.Hai", hai);
    return RunIn(dir, ToGame + WinScript(b, marksFirst) + "wait 3\n" + after);
  }
};

void ExpectFrameAndGrid(const TextDump& t) {
  for (int c = 1; c <= 80; c++) {
    EXPECT_EQ(t.Char(c, 1), 219);
    EXPECT_EQ(t.Attr(c, 1), 14);
    EXPECT_EQ(t.Char(c, 24), 219);
  }
  for (int r = 2; r <= 23; r++)
    for (int c : {1, 2, 79, 80}) EXPECT_EQ(t.Char(c, r), 219) << c << "," << r;
  EXPECT_EQ(t.Text(33, 3, 17), "H I G H S C O R E");
  EXPECT_EQ(t.Attr(33, 3), 12);
  // The header rows, but for the columns the grid's verticals take.
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(t.Text(6 + 18 * i, 6, 17), "       " + std::to_string(8 - i) + " %       ");
    EXPECT_EQ(t.Text(6 + 18 * i, 15, 17), "       " + std::to_string(4 - i) + " %       ");
  }
  EXPECT_EQ(t.Attr(6, 6), 7);
  for (int r : {5, 7, 14, 16, 23})
    for (int c = 6; c <= 76; c++)
      if (c != 23 && c != 41 && c != 59) {
        EXPECT_EQ(t.Char(c, r), 205) << c << "," << r;
      }
  const int junction[5][4] = {{5, 201, 203, 187}, {7, 204, 206, 185}, {14, 204, 206, 185}, {16, 204, 206, 185},
                              {23, 200, 202, 188}};
  for (auto& j : junction) {
    EXPECT_EQ(t.Char(5, j[0]), j[1]);
    for (int c : {23, 41, 59}) EXPECT_EQ(t.Char(c, j[0]), j[2]);
    EXPECT_EQ(t.Char(77, j[0]), j[3]);
    EXPECT_EQ(t.Attr(5, j[0]), 14);
  }
  for (int r = 6; r <= 22; r++)
    if (r != 7 && r != 14 && r != 16) {
      for (int c : {5, 23, 41, 59, 77}) EXPECT_EQ(t.Char(c, r), 186);
    }
  EXPECT_EQ(t.Text(31, 25, 17), "Taste dr\x81""cken ...");
  EXPECT_EQ(t.Attr(31, 25), 7);
}

TEST_F(Highscores, AWinAtEightPercentEntersAtPositionOne) {
  auto r = Win("hs-eight", SmallField, "", "text before.bin\ntype Anna\nkey enter\nwait 0.3\ntext t.bin\n"
                                             "state s.json\nclick 100 100\nwait 1\nstate g.json\nvram g.bin\n"
                                             "key esc\nwait 1\nkey enter\nwait 5\n");
  TextDump t{r.File("t.bin")}, before{r.File("before.bin")};
  ExpectFrameAndGrid(t);
  EXPECT_EQ(before.Text(6, 8, 10), "          ");  // the new row: only the score, in light red
  EXPECT_EQ(before.Attr(16, 8), 12);
  EXPECT_EQ(t.Text(6, 8, 4), "Anna");
  EXPECT_EQ(t.Text(6, 9, 17), "3D-Chef...      6");  // the old first now one lower
  EXPECT_EQ(t.Text(6, 13, 17), "3D-Chef...      2");
  EXPECT_EQ(t.Text(24, 8, 17), "3D-Chef...      6");  // the other tables unchanged
  auto s = r.Json("s.json");
  EXPECT_EQ(s["HighscoreNames"][7][0], "Anna      ");
  EXPECT_EQ(s["HighscoreScores"][7][6], 2);
  EXPECT_EQ(s["HighscoreScores"][7][0], 100000);
  int score = s["HighscoreScores"][7][1];
  EXPECT_GT(score, 0);
  EXPECT_EQ(std::stoi(before.Text(16, 8, 7)), score);
  // Back in graphics: the palette, the panel, a new game.
  auto g = r.Json("g.json");
  EXPECT_EQ(g["Mode"], "graphics");
  EXPECT_EQ(g["MarkCount"], 0);
  EXPECT_FALSE(g["ClockRunning"].get<bool>());
  EXPECT_EQ(r.File("g.bin")[size_t(9 * 320 + 214)], 98);
  // The file holds the new entry.
  auto hai = r.File("KWB.Hai");
  std::string text(hai.begin(), hai.end());
  EXPECT_NE(text.find("Anna      \r\n"), std::string::npos);
}

TEST_F(Highscores, AWinAtOnePercentAndTheLayoutCellForCell) {
  const std::string field = "10\r\n10\r\n2\r\n1\r\n2.\r\n1.\r\n";
  auto r = Win("hs-one", field, "", "type Zweilagig\nkey enter\nwait 0.3\ntext t.bin\nstate s.json\n");
  TextDump t{r.File("t.bin")};
  ExpectFrameAndGrid(t);
  EXPECT_EQ(t.Text(60, 17, 10), "Zweilagig ");  // table 1 %: fourth column, lower block
  EXPECT_EQ(r.Json("s.json")["HighscoreNames"][0][0], "Zweilagig ");
}

TEST_F(Highscores, AnEqualScoreEntersAbove) {
  // A first run tells the score this win makes; the second meets it in
  // the table at position 6.
  auto first = Win("hs-equal-probe", SmallField, "", "text t.bin\n");
  int score = std::stoi(TextDump{first.File("t.bin")}.Text(16, 8, 7));
  auto r = Win("hs-equal", SmallField, Hai({{}, {}, {}, {}, {}, {}, {}, {90000, 80000, 70000, 60000, 55000, score}}),
               "type Eva\nkey enter\nwait 0.3\ntext t.bin\nstate s.json\n");
  auto s = r.Json("s.json");
  EXPECT_EQ(s["HighscoreNames"][7][5], "Eva       ");
  EXPECT_EQ(s["HighscoreScores"][7][6], score);  // slot 6, the sixth position
  EXPECT_EQ(s["HighscoreScores"][7][5], 55000);  // only the old sixth is lost
  TextDump t{r.File("t.bin")};
  EXPECT_EQ(t.Text(6, 13, 3), "Eva");
}

TEST_F(Highscores, AScoreBelowTheWholeTableDoesNotEnter) {
  std::vector<int> high(6, 99999);
  auto r = Win("hs-low", SmallField, Hai({{}, {}, {}, {}, {}, {}, {}, high}),
               "text t.bin\nkey x\nwait 0.5\nstate s.json\n");
  TextDump t{r.File("t.bin")};
  EXPECT_EQ(t.Text(6, 8, 8), "Name 8 1");
  EXPECT_EQ(t.Text(6, 13, 8), "Name 8 6");
  EXPECT_EQ(r.Json("s.json")["Mode"], "graphics");  // a key ended the screen
}

TEST_F(Highscores, ANegativeScoreShowsItsMinus) {
  Board b = BoardAtStart(SmallField);
  std::vector<int> low(6, -99999);
  auto dir = FolderWith("hs-negative", SmallField);
  support::WriteBytes(dir / "KWB.Hai", Hai({{}, {}, {}, {}, {}, {}, {}, low}));
  // Start the clock, wait beyond the par time of 60 s, then win.
  auto safe = b.Safe();
  auto r = RunIn(dir, ToGame + Click(safe[0]) + "wait 70\n" + WinScript(b) + "wait 3\ntext t.bin\nkey enter\n"
                                                                                 "wait 0.3\nstate s.json\n");
  TextDump t{r.File("t.bin")};
  std::string shown = t.Text(16, 8, 7);
  EXPECT_NE(shown.find('-'), std::string::npos) << shown;
  auto s = r.Json("s.json");
  EXPECT_LT(s["HighscoreScores"][7][1].get<int>(), 0);
  EXPECT_EQ(s["HighscoreNames"][7][0], "          ");  // an empty name is ten blanks
}

// Closing the window while a name is typed keeps what was typed, and the
// terminal sees the goodbye on a line of its own: the text placed on the
// highscore screen stays on the screen.
TEST_F(Highscores, ClosingDuringTheNameEntryKeepsTheNameAndTheGoodbyeLine) {
  auto r = Win("hs-close", SmallField, "", "type Ann\nwait 0.2\nclose\nwait 5\n");
  EXPECT_EQ(r.code, 0);
  auto bytes = r.File("KWB.Hai");
  std::string hai(bytes.begin(), bytes.end());
  EXPECT_NE(hai.find("Ann       \r\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nSee ya soon ...\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Taste dr"), r.out.rfind("Taste dr"));  // only the start-up's, never the placed one
}

TEST_F(Highscores, ALongNameIsEchoedInFullAndStoredCut) {
  auto r = Win("hs-long", SmallField, "", "type Bartholomaeus-Long\nwait 0.2\ntext echo.bin\nkey enter\nwait 0.3\n"
                                          "state s.json\nrclick 100 100\nwait 0.5\nstate still.json\n");
  TextDump echo{r.File("echo.bin")};
  EXPECT_EQ(echo.Text(6, 8, 18), "Bartholomaeus-Long");  // over the grid
  EXPECT_EQ(echo.Attr(6, 8), 12);
  EXPECT_EQ(r.Json("s.json")["HighscoreNames"][7][0], "Bartholoma");
  EXPECT_EQ(r.Json("still.json")["Mode"], "text");  // a right click does not end the screen
}

TEST_F(Highscores, GermanLettersInANameAreTheTextScreensCharacters) {
  auto r = Win("hs-umlauts", SmallField, "", "type Jürgen Öß\nkey enter\nwait 0.3\ntext t.bin\nstate s.json\n"
                                             "key x\nwait 1\nkey esc\nwait 1\nkey enter\nwait 5\n");
  EXPECT_EQ(r.Json("s.json")["HighscoreNames"][7][0], "Jürgen Öß ");
  EXPECT_EQ(TextDump{r.File("t.bin")}.Text(6, 8, 9), "J\x81rgen \x99\xe1");
  auto hai = r.File("KWB.Hai");
  std::string text(hai.begin(), hai.end());
  EXPECT_NE(text.find("J\x81rgen \x99\xe1 \r\n"), std::string::npos);
}

TEST(Timeout, BlinkingTimeoutAndAScoreOfZero) {
  Board b = BoardAtStart(SmallField);
  // Table 8 %: the default (scores 6..1); table 8 gets a 0 in the second run.
  for (bool withZero : {false, true}) {
    SCOPED_TRACE(withZero);
    auto dir = FolderWith("timeout-screen", SmallField);
    if (withZero) support::WriteBytes(dir / "KWB.Hai", Hai({{}, {}, {}, {}, {}, {}, {}, {5, 4, 3, 2, 1, 0}}));
    // The time limit at 8 % is 2400 s; keys typed during the timeout sound.
    auto r = RunIn(dir, ToGame + Click(b.Safe()[0]) + "wait 2399.8\ntype Ti\nwait 0.3\ntype m\nwait 2\ntext t.bin\n"
                                                     "key enter\nwait 0.3\nstate s.json\n");
    TextDump t{r.File("t.bin")};
    EXPECT_EQ(t.Text(5, 3, 11), "TIMEOUT !!!");
    EXPECT_EQ(t.Text(66, 3, 11), "TIMEOUT !!!");
    EXPECT_EQ(t.Attr(5, 3), 0x8A);  // light green, blinking
    auto s = r.Json("s.json");
    if (withZero) {
      EXPECT_EQ(s["HighscoreNames"][7][5], "Tim       ");
      EXPECT_EQ(s["HighscoreScores"][7][6], 0);
      EXPECT_EQ(t.Text(16, 13, 7), "      0");
    } else {
      EXPECT_EQ(s["HighscoreNames"][7][5], "3D-Chef...");
      EXPECT_EQ(t.Text(6, 13, 17), "3D-Chef...      1");
    }
  }
}

TEST(HighscoreFileScenario, DefaultsWithoutAFileAndTheFileAfterTheFirstEnd) {
  auto r = support::RunScript("hai-default", ToGame + "state s.json\nkey esc\nwait 1\nkey enter\nwait 5\n");
  auto s = r.Json("s.json");
  for (int p = 0; p < 8; p++)
    for (int j = 0; j < 6; j++) {
      EXPECT_EQ(s["HighscoreNames"][size_t(p)][size_t(j)], "3D-Chef...");
      EXPECT_EQ(s["HighscoreScores"][size_t(p)][size_t(j + 1)], 6 - j);
    }
  auto hai = r.File("KWB.Hai");
  DefaultHighscores();
  EXPECT_EQ(hai, HighscoreFileBytes());
}

}  // namespace

// The text-mode highscore and timeout screen with the name entry.
#include <string>

#include "display/display.h"
#include "game/services.h"
#include "game/cube.h"
#include "game/state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "scores/scores.h"

using namespace console;

// Draws the eight highscore tables on the text screen and takes the name for a new entry.
// ShowHighscores works out FinalScore, and DrawTable, while drawing the table of the current
// MinePercent, finds the row where that score belongs and leaves it in NewEntryPosition. EnterName
// relies on that row, and only it changes entries 1 to 6 of a table, so the position must be
// reset, the tables drawn and the name read in this order.
int32_t FinalScore = 0;
uint8_t NewEntryPosition = 0;

constexpr int Yellow = 14, LightRed = 12, LightGreen = 10, LightGrey = 7;

static void At(int column, int row, const std::string& text) {
  GotoXY(column, row);
  Write(text);
}

static void DrawFrame() {
  TextColor(Yellow);
  At(1, 1, std::string(80, char(219)));
  At(1, 24, std::string(80, char(219)));
  for (int r = 2; r <= 23; r++) {
    At(1, r, std::string(2, char(219)));
    At(79, r, std::string(2, char(219)));
  }
}

static void DrawGrid() {
  TextColor(Yellow);
  for (int r : {5, 7, 14, 16, 23}) At(6, r, std::string(71, char(205)));
  for (int r = 6; r <= 22; r++)
    for (int c : {5, 23, 41, 59, 77}) At(c, r, std::string(1, char(186)));
  // Junctions: left end, the three inner columns, right end.
  struct Junction {
    int row;
    uint8_t left, inner, right;
  };
  static const Junction Junctions[] = {
      {5, 201, 203, 187}, {14, 204, 206, 185}, {16, 204, 206, 185}, {7, 204, 206, 185}, {23, 200, 202, 188}};
  // The verticals also run through rows 7, 14 and 16, so the junctions come last and replace the
  // plain crossings.
  for (const auto& j : Junctions) {
    At(5, j.row, std::string(1, char(j.left)));
    for (int c : {23, 41, 59}) At(c, j.row, std::string(1, char(j.inner)));
    At(77, j.row, std::string(1, char(j.right)));
  }
}

// Until the new score is placed, row j shows entry j; below it, entry j - 1, so the sixth drops
// out. With scores 6 5 4 3 2 1 and a FinalScore of 4, row 3 is the new one, since 4 <= 4 and 5 >
// 4, and rows 4 to 6 show 4, 3 and 2.
static void DrawTable(int p, int column, int firstRow) {
  int offset = 0;
  for (int j = 1; j <= 6; j++) {
    int row = firstRow + j;
    if (p == MinePercent && NewEntryPosition == 0 && HighscoreScores[p][j] <= FinalScore &&
        HighscoreScores[p][j - 1] > FinalScore) {
      NewEntryPosition = uint8_t(j);
      offset = -1;
      TextColor(LightRed);
      GotoXY(column + 10, row);
      WriteInt(FinalScore, 7);
      continue;
    }
    int k = p == MinePercent ? j + offset : j;
    TextColor(LightGrey);
    GotoXY(column, row);
    Write(HighscoreNames[p][k]);
    WriteInt(HighscoreScores[p][k], 7);
  }
}

static void EnterName() {
  int p = MinePercent;
  if (p >= 5)
    GotoXY(18 * (9 - p) - 12, NewEntryPosition + 7);
  else
    GotoXY(18 * (5 - p) - 12, NewEntryPosition + 16);
  ShowTextCursor();
  TextColor(LightRed);
  std::string line = ReadLine();
  HideTextCursor();
  while (line.size() < 10) line += ' ';
  // Copies from the bottom up, so that no entry is overwritten before it has moved down.
  for (int k = 6; k >= NewEntryPosition + 1; k--) {
    HighscoreNames[p][k] = HighscoreNames[p][k - 1];
    HighscoreScores[p][k] = HighscoreScores[p][k - 1];
  }
  HighscoreNames[p][NewEntryPosition] = line.substr(0, 10);
  HighscoreScores[p][NewEntryPosition] = FinalScore;
}

void ShowHighscores() {
  HideTextCursor();
  DrawFrame();
  TextColor(LightRed);
  At(33, 3, "H I G H S C O R E");
  if (TimedOut) {
    TextColor(LightGreen + Blink);
    At(5, 3, "TIMEOUT !!!");
    At(66, 3, "TIMEOUT !!!");
  }
  // Entry 0 stands above the first row, so that DrawTable can compare row 1 with a predecessor
  // too.
  for (int p = 1; p <= 8; p++) HighscoreScores[p][0] = 100000;
  FinalScore = TimedOut ? 0 : ComputePoints();
  NewEntryPosition = 0;
  TextColor(LightGrey);
  At(6, 6, "       8 %               7 %               6 %               5 %        ");
  At(6, 15, "       4 %               3 %               2 %               1 %        ");
  for (int i = 1; i <= 4; i++) DrawTable(9 - i, 18 * i - 12, 7);
  for (int i = 1; i <= 4; i++) DrawTable(5 - i, 18 * i - 12, 16);
  DrawGrid();
  if (NewEntryPosition > 0) EnterName();
  TextColor(LightGrey);
  At(31, 25, cp437::FromUtf8("Taste drücken ..."));
  FlushKeys();
  for (;;) {
    // A click counts only when the buttons change to 1 between two reads; a button simply held
    // does not close the screen.
    LastMouseButtons = MouseButtons;
    MouseRead();
    if (KeyPressed()) break;
    if (MouseButtons != LastMouseButtons && MouseButtons == 1) break;
  }
  FlushKeys();
  LastKey.first = NoKey;
}

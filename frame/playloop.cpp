// One game: a busy polling loop that reads the mouse, moves the cursor,
// reads the clock, plays the melody, runs the hourglass, enforces the time
// limit, refreshes the counters, reads the layer keys and reacts to a
// change of the mouse buttons.
#include "frame/playloop.h"

#include "dialogs/dialogs.h"
#include "display/display.h"
#include "display/layout.h"
#include "game/cube.h"
#include "game/services.h"
#include "game/state.h"
#include "music/melody.h"
#include "platform/console.h"
#include "platform/graph.h"

// DrawCursor XORs the image, so drawing it again at the same position removes it. This works only
// while the cursor on screen stands at MouseX, MouseY, which PlayGame ensures before it handles
// keys and buttons.
static void EraseCursor() { DrawCursor(MouseX, MouseY); }

// Returns true when the game ends here.
static bool LeftPress() {
  auto [u, v] = layout::StoneAt(MouseX, MouseY);
  // The range test must come first, as it keeps MarkIndex inside Marks. A marked stone ignores the
  // left button.
  if (u >= 1 && u <= DimX && v >= 1 && v <= DimY && Marks[MarkIndex(u, v, CurrentLayer)] == 0) {
    if (!ClockRunning) {
      timing::GetTime(TimeOfDay);
      StartSeconds = timing::SecondsOfDay(TimeOfDay);
      ClockRunning = true;
      // This pass measured the time against the old start; a game won in
      // this very pass must not count the seconds since midnight.
      ElapsedSeconds = 0;
    }
    EraseCursor();
    if (Cube[CubeIndex(u, v, CurrentLayer)] == MineCell) {
      MineHit = true;
      return true;
    }
    UncoverStone(u, v);
    DrawCursor(MouseX, MouseY);
  }
  if (layout::ArrowUp.HasX(MouseX)) {
    EraseCursor();
    if (layout::ArrowUp.HasY(MouseY) && CurrentLayer > 1) LayerHigher();
    if (layout::ArrowDown.HasY(MouseY) && CurrentLayer < DimZ) LayerDeeper();
    DrawCursor(MouseX, MouseY);
  }
  if (layout::AxisButton[1].HasY(MouseY))
    for (int k = 1; k <= 3; k++)
      if (layout::AxisButton[k].HasX(MouseX) && k != ViewAxis) {
        EraseCursor();
        ChangeViewAxis(k);
        DrawCursor(MouseX, MouseY);
        break;
      }
  if (layout::NewButton.HasX(MouseX)) {
    EraseCursor();
    if (layout::NewButton.HasY(MouseY)) {
      // With both flags clear and no timeout, GameCycle plays no ending and goes straight on to
      // NewGame.
      MineHit = false;
      GameWon = false;
      return true;
    }
    if (layout::OptionsButton.HasY(MouseY)) {
      DrawCursor(MouseX, MouseY);
      OptionsDialog();
    }
    if (layout::HelpButton.HasY(MouseY)) {
      DrawCursor(MouseX, MouseY);
      HelpPages();
    }
    DrawCursor(MouseX, MouseY);
  }
  return false;
}

static void RightPress() {
  EraseCursor();
  auto [u, v] = layout::StoneAt(MouseX, MouseY);
  if (u >= 1 && u <= DimX && v >= 1 && v <= DimY) {
    uint8_t& mark = Marks[MarkIndex(u, v, CurrentLayer)];
    if (mark != 0) {
      mark = 0;
      MarkCount--;
      DrawMinesCounter();
      DrawStoneCovered(u, v);
    } else if (Cube[CubeIndex(u, v, CurrentLayer)] < UncoveredOffset) {
      // Values below 28 are covered stones, mines included, so marking gives no hint of what lies
      // beneath.
      mark = 1;
      MarkCount++;
      DrawMinesCounter();
      // With 10 mines the tenth mark starts the check, and ten marks that all lie on mines cover
      // every mine. The game is won only if no safe stone is still covered; otherwise AllMarked
      // makes PlayGame test again in each pass.
      if (MarkCount == MineTarget() && AllMarksOnMines()) {
        GameWon = NoCoveredSafeStone();
        AllMarked = true;
        MineHit = false;
      }
      DrawStoneCovered(u, v);
      graph::PutImage(layout::StoneImageX(u), layout::StoneImageY(v), MineImage, graph::CopyPut);
    }
  }
  DrawCursor(MouseX, MouseY);
}

void PlayGame() {
  MouseX = int16_t(graph::GetMaxX() / 2);
  MouseY = int16_t(graph::GetMaxY() / 2);
  MouseSetPosition();
  MouseRead();
  // The Last values start equal to what was just read, so the first pass does not take a button
  // still held from before for a new press.
  LastMouseX = MouseX;
  LastMouseY = MouseY;
  LastMouseButtons = MouseButtons;
  DrawCursor(MouseX, MouseY);
  LastKey.first = NoKey;
  FlushKeys();
  do {
    MouseRead();
    if (MouseX != LastMouseX || MouseY != LastMouseY) {
      DrawCursor(LastMouseX, LastMouseY);
      DrawCursor(MouseX, MouseY);
      LastMouseX = MouseX;
      LastMouseY = MouseY;
    }
    ReadClockAndTickMelody();
    ElapsedSeconds = timing::SecondsSince(StartSeconds, timing::SecondsOfDay(TimeOfDay));
    if (ClockRunning) {
      // Integer division gives 0 for 0 to 98, so only a pass that reads 99 hundredths skips the
      // tick.
      if (TimeOfDay.Hundredths / 99 == 0) HourglassTick();
      // The limit grows with the mines: 300 seconds at 1 percent, 2400 at 8.
      if (ElapsedSeconds >= 300 * MinePercent) {
        DrawCursor(MouseX, MouseY);
        TimedOut = true;
        MineHit = false;
        return;
      }
      DrawTimeCounter();
      DrawPointsCounter();
    }
    if (console::KeyPressed()) {
      LastKey = ReadKeyPair();
      if (LastKey == KeyHigher) {
        EraseCursor();
        if (CurrentLayer > 1) LayerHigher();
        DrawCursor(MouseX, MouseY);
      }
      if (LastKey == KeyDeeper) {
        EraseCursor();
        if (CurrentLayer < DimZ) LayerDeeper();
        DrawCursor(MouseX, MouseY);
      }
    }
    // Only a change counts, so a held button acts once.
    if (MouseButtons != LastMouseButtons) {
      // A true result comes with the cursor already erased, so the DrawCursor after the loop must
      // be skipped, or its XOR would show the cursor again.
      if (MouseButtons == 1 && LeftPress()) return;
      if (MouseButtons == 2) RightPress();
    }
    LastMouseX = MouseX;
    LastMouseY = MouseY;
    LastMouseButtons = MouseButtons;
    // This follows the button handling so that opening the last safe stone ends the game in the
    // same pass.
    if (AllMarked) GameWon = NoCoveredSafeStone();
  } while (LastKey.first != EscapeKey && (MineHit || !GameWon));
  DrawCursor(MouseX, MouseY);
  FlushKeys();
}

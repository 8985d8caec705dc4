// The two help pages, turned and closed by fresh left clicks.
#include "display/display.h"
#include "display/palette.h"
#include "music/melody.h"
#include "platform/cp437.h"
#include "platform/graph.h"
#include "dialogs/dialogs.h"
#include "game/services.h"

using namespace graph;

// Shows two fixed pages of text in the dialog area, one after the other, while the game is paused.
// HelpPages opens the pause, draws a page and hands over to WaitForFreshClick, which keeps melody
// and cursor going until the next click. The wait leaves the last mouse position behind, and
// HelpPages uses it for its own cursor calls.
struct HelpLine {
  int16_t y;
  const char* text;  // UTF-8
};
// clang-format off
static const HelpLine PageOne[] = {
  {   8, "Hilfe zu Tiefgrab" },
  {  23, "In  diesem Spiel geht es darum," },
  {  33, "die versteckten Minen zu finden" },
  {  43, "und  zu  kennzeichnen  (mit der" },
  {  53, "rechten Maustaste)." },
  {  63, "Mit der linken Maustaste aufge-" },
  {  73, "deckte Steine zeigen durch Zah-" },
  {  83, "len an,  wieviele Minen sich in" },
  {  93, "unmittelbarer  Nachbarschaft zu" },
  { 103, "diesem Platz befinden." },
  { 133, "Für mehr Hilfe: Mausklick" },
};
static const HelpLine PageTwo[] = {
  {   8, "Hilfe zu Tiefgrab" },
  {  23, "Durch  nochmaliges  Klicken der" },
  {  33, "rechten Maustaste auf einem ge-" },
  {  43, "kennzeichneten  Stein  kann die" },
  {  53, "Kennzeichnung entfernt werden." },
  {  63, "Die  Dimensionen  des  Würfels," },
  {  73, "die  Anzahl  der  Minen und die" },
  {  83, "Tasten   für   die   Ebenenwahl" },
  {  93, "können unter OPTIONEN  bestimmt" },
  { 103, "werden." },
  { 113, "ESC beendet das Programm." },
  { 133, "Ende: Mausklick" },
};
// clang-format on
static const int HelpX = 18;

template <size_t N>
static void DrawPage(const HelpLine (&page)[N]) {
  // Sets no colour itself; HelpPages has to choose it before the first page.
  for (const auto& l : page) OutTextXY(HelpX, l.y, cp437::FromUtf8(l.text));
}

void WaitForFreshClick() {
  LastMouseX = MouseX;
  LastMouseY = MouseY;
  LastMouseButtons = MouseButtons;
  do {
    ReadClockAndTickMelody();
    // Taken before each read, so the loop's end compares two successive reads. A button still held
    // from the click before gives 1 and 1 and is passed over; only a new press, 0 then 1, ends the
    // wait.
    LastMouseButtons = MouseButtons;
    MouseRead();
    if (MouseX != LastMouseX || MouseY != LastMouseY || MouseButtons != LastMouseButtons) {
      DrawCursor(LastMouseX, LastMouseY);
      LastMouseX = MouseX;
      LastMouseY = MouseY;
      DrawCursor(LastMouseX, LastMouseY);
    }
  } while (!(MouseButtons == 1 && LastMouseButtons == 0));
}

void HelpPages() {
  OpenDialogPause();
  SetColor(DialogText);
  FillArea(layout::Dialog, DialogBackground);
  DrawPage(PageOne);
  WaitForFreshClick();
  // One cursor call before the fill and one after it, both at the position where the wait ended,
  // bracket the change of page.
  DrawCursor(LastMouseX, LastMouseY);
  FillArea(layout::Dialog, DialogBackground);
  DrawCursor(LastMouseX, LastMouseY);
  DrawPage(PageTwo);
  WaitForFreshClick();
  DrawCursor(MouseX, MouseY);
  CloseDialogPause();
}

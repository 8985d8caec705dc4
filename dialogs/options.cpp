// The options dialog: cube dimensions, mine percentage, the two layer
// keys, melody and sound. Dialog time does not count as playing time.
#include <cstdio>
#include <string>

#include "display/display.h"
#include "display/palette.h"
#include "game/cube.h"
#include "game/state.h"
#include "music/melody.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graph.h"
#include "dialogs/dialogs.h"
#include "game/services.h"
#include "dialogs/settings.h"

using namespace graph;

// Runs the options dialog and supplies the pause frame that the help and quit dialogs use too.
// OptionsDialog draws the labels, then polls the mouse; EvaluateClick looks a click up in
// ClickAreas and changes the game's settings directly, and the values are drawn anew after it. A
// pause begins by noting the time of day in EntrySeconds and ends by moving StartSeconds forward
// by the time spent. There is one EntrySeconds for all dialogs, so a pause must be closed before
// the next is opened.
static int32_t EntrySeconds = 0;

static int32_t SecondsNow() {
  timing::DosTime t;
  timing::GetTime(t);
  return timing::SecondsOfDay(t);
}

void OpenDialogPause() {
  HideSandStream();
  EntrySeconds = SecondsNow();
}

// Moves the start of the game by the length of the pause, so the played time is the same after the
// dialog as before it: a start at 49000 with a pause from 50000 to 50030 becomes 49030, and 1000
// seconds stay 1000. A start pushed past the end of the day is brought back by one day.
void PauseCompensation() {
  StartSeconds += timing::SecondsSince(EntrySeconds, SecondsNow());
  if (StartSeconds > timing::SecondsPerDay) StartSeconds -= timing::SecondsPerDay;
}

// The compensation comes last, so the time taken to redraw the layer counts as pause as well.
void CloseDialogPause() {
  FillArea(layout::Dialog, Background);
  DrawLayer(false);
  PauseCompensation();
}

struct PlacedText {
  int16_t x, y;
  const char* text;  // UTF-8, shown in CP437
};
// clang-format off
static const PlacedText OptionLabels[] = {
  {  20,  10, "Optionen" },
  {  20,  30, "Dimensionen des Würfels :" },
  {  20,  45, "  Steine in X-Richtung" },
  {  20,  55, "  Steine in Y-Richtung" },
  {  20,  65, "  Steine in Z-Richtung" },
  {  20,  80, "Tasten für die Ebenewahl :" },
  {  20,  95, "  Ebene tiefer" },
  {  20, 105, "  Ebene höher" },
  {  20, 120, "Prozente der Minen :" },
  {  20, 130, "Melodie" },
  { 130, 130, "Sound" },
};
static const PlacedText OptionControls[] = {
  { 155,  45, "+     -" },
  { 155,  55, "+     -" },
  { 155,  65, "+     -" },
  { 155, 120, "+     -" },
  { 150,  10, "Beenden" },
};

enum class Control { Close, Melody, Sound, PlusX, PlusY, PlusZ, PlusPercent,
                     MinusX, MinusY, MinusZ, MinusPercent, KeyDeeper, KeyHigher };
// Both bounds belong to the area. For the plus and minus signs it begins 6 pixels below the y of
// their text: the row drawn at 45 is clicked at 51 to 55.
struct ClickArea {
  int16_t x1, x2, y1, y2;
  Control control;
};
// In the order the clicks are evaluated.
static const ClickArea ClickAreas[] = {
  // x1   x2    y1   y2
  { 151, 191,  15,  21, Control::Close },
  {  67,  83, 134, 140, Control::Melody },
  { 167, 183, 134, 140, Control::Sound },
  { 156, 160,  51,  55, Control::PlusX },
  { 156, 160,  61,  65, Control::PlusY },
  { 156, 160,  71,  75, Control::PlusZ },
  { 156, 160, 126, 130, Control::PlusPercent },
  { 192, 196,  51,  55, Control::MinusX },
  { 192, 196,  61,  65, Control::MinusY },
  { 192, 196,  71,  75, Control::MinusZ },
  { 192, 196, 126, 130, Control::MinusPercent },
  { 116, 133,  99, 108, Control::KeyDeeper },
  { 116, 133, 109, 118, Control::KeyHigher },
};
// clang-format on

static void Text(int x, int y, const char* utf8) { OutTextXY(x, y, cp437::FromUtf8(utf8)); }

// Pads to two places, so 5 becomes " 5" and its digit stands under the 0 of a 10.
static std::string TwoDigits(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "%2d", v);
  return t;
}

// Wipes the old numbers before writing; otherwise strokes of a 10 would stay visible beside the 9
// that follows it.
void DrawOptionValues() {
  SetColor(DialogText);
  SetFillStyle(SolidFill, DialogBackground);
  Bar(170, 45, 180, 85);
  Bar(170, 122, 180, 130);
  OutTextXY(170, 45, TwoDigits(DimX));
  OutTextXY(170, 55, TwoDigits(DimY));
  OutTextXY(170, 65, TwoDigits(DimZ));
  OutTextXY(170, 120, TwoDigits(MinePercent));
}

static std::string KeyName(KeyPair k) {
  if (k.first != 0) return std::string(1, char(k.first));
  if (k.second == ScanUp || k.second == ScanLeft || k.second == ScanRight || k.second == ScanDown)
    return "Cursortaste";
  std::string name = "F";  // appended, not "F" + ...: GCC 12 at -O3 warns falsely on that
  // Counts from ScanF1, so ScanF1 + 3 gives "F4".
  name += std::to_string(int(k.second) - ScanF1 + 1);
  return name;
}

// Also brings back the key names, one of which EvaluateClick blanks while it waits for a new key.
void DrawOptionStates() {
  SetColor(OptionsText);
  SetFillStyle(SolidFill, DialogBackground);
  Bar(170, 132, 183, 140);
  Bar(70, 132, 83, 140);
  Bar(115, 95, 200, 115);
  OutTextXY(115, 95, KeyName(KeyDeeper));
  OutTextXY(115, 105, KeyName(KeyHigher));
  OutTextXY(155, 130, SoundOn ? "  AN" : "  AUS");
  OutTextXY(55, 130, MelodyOn ? "  AN" : "  AUS");
}

// Returns only with a key that AcceptableLayerKey takes; one it turns down, such as Esc, starts
// the wait again. The mouse is not read meanwhile, but the melody plays on. The return is the only
// way out, so key capture is switched off again whenever the function ends.
KeyPair CaptureLayerKey() {
  console::CaptureKeys(true);
  for (;;) {
    do ReadClockAndTickMelody();
    while (!console::KeyPressed());
    KeyPair k = ReadKeyPair();
    // A plain key read together with a second waiting key keeps "." as
    // its second byte: the pair goes raw into KWB.DAT, where a line end
    // or a text end mark would break the file.
    if (k.first != ExtendedKey) k.second = NoSecondKey;
    if (AcceptableLayerKey(k)) {
      console::CaptureKeys(false);
      return k;
    }
  }
}

// Returns true for "Beenden".
static bool EvaluateClick(int mx, int my) {
  // A break below leaves only the switch and the search goes on, but no two areas overlap, so a
  // click reaches at most one control.
  for (const auto& a : ClickAreas) {
    if (mx < a.x1 || mx > a.x2 || my < a.y1 || my > a.y2) continue;
    switch (a.control) {
      case Control::Close: return true;
      case Control::Melody:
        if (MelodyOn)
          MelodyStop();
        else
          MelodyRestart();
        break;
      case Control::Sound: SoundOn = !SoundOn; break;
      // The upper limits, 10 and 8, are those SettingsLines accepts when KWB.DAT is read back.
      case Control::PlusX: if (DimX < 10) DimX++; break;
      case Control::PlusY: if (DimY < 10) DimY++; break;
      case Control::PlusZ: if (DimZ < 10) DimZ++; break;
      case Control::PlusPercent: if (MinePercent < 8) MinePercent++; break;
      case Control::MinusX:
        // The mine target is asked for the size after the step and must stay at two or more, or
        // the saved file would fall back to defaults on loading. At 1 the first test stops the
        // step before a size of 0 is tried.
        if (DimX > 1 && MineTargetFor(DimX - 1, DimY, DimZ, MinePercent) > 1) DimX--;
        break;
      case Control::MinusY:
        if (DimY > 1 && MineTargetFor(DimX, DimY - 1, DimZ, MinePercent) > 1) DimY--;
        break;
      case Control::MinusZ:
        if (DimZ > 1 && MineTargetFor(DimX, DimY, DimZ - 1, MinePercent) > 1) DimZ--;
        break;
      case Control::MinusPercent:
        if (MinePercent > 1 && MineTargetFor(DimX, DimY, DimZ, MinePercent - 1) > 1) MinePercent--;
        break;
      case Control::KeyDeeper:
        SetFillStyle(SolidFill, DialogBackground);
        Bar(115, 95, 200, 108);
        KeyDeeper = CaptureLayerKey();
        break;
      case Control::KeyHigher:
        SetFillStyle(SolidFill, DialogBackground);
        Bar(115, 109, 200, 123);
        KeyHigher = CaptureLayerKey();
        break;
    }
  }
  return false;
}

void OptionsDialog() {
  OpenDialogPause();
  // Clicks change the settings at once, so these copies are what shows on leaving whether the cube
  // differs. DimX taken from 10 to 9 and back to 10 keeps the running game.
  uint8_t entryX = DimX, entryY = DimY, entryZ = DimZ;
  int16_t entryPercent = MinePercent;
  SetColor(DialogText);
  FillArea(layout::Dialog, DialogBackground);
  for (const auto& t : OptionLabels) Text(t.x, t.y, t.text);
  SetColor(OptionsText);
  for (const auto& t : OptionControls) Text(t.x, t.y, t.text);
  SetColor(DialogText);
  DrawOptionValues();
  DrawOptionStates();
  for (;;) {
    MouseRead();
    // A button held still does nothing more, but a move with the button down is evaluated as a
    // click again.
    if (MouseX != LastMouseX || MouseY != LastMouseY || MouseButtons != LastMouseButtons) {
      DrawCursor(LastMouseX, LastMouseY);
      if (MouseButtons == 1) {
        if (EvaluateClick(MouseX, MouseY)) break;
        DrawOptionValues();
        DrawOptionStates();
      }
      DrawCursor(MouseX, MouseY);
      LastMouseX = MouseX;
      LastMouseY = MouseY;
      LastMouseButtons = MouseButtons;
    }
    ReadClockAndTickMelody();
  }
  FillArea(layout::Dialog, Background);
  // Has to happen before the layer is drawn: with layer 8 in view and DimZ cut to 6, layer 6 is
  // shown.
  if (CurrentLayer > DimZ) CurrentLayer = DimZ;
  // Layer keys, melody and sound are left out of the comparison; changing them never costs the
  // running game.
  if (DimX == entryX && DimY == entryY && DimZ == entryZ && MinePercent == entryPercent)
    DrawLayer(false);
  else
    NewGame();
  PauseCompensation();
}

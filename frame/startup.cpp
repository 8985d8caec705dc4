// The program's main sequence: notice, checks, graphics start, the
// start-up state, intro and main screen, the games one after another with
// the sequence that fits each ending, and the orderly shut-down.
#include <cstring>
#include <string>

#include "dialogs/dialogs.h"
#include "dialogs/settings.h"
#include "display/display.h"
#include "display/layout.h"
#include "display/palette.h"
#include "game/cube.h"
#include "frame/playloop.h"
#include "intro/intro.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "platform/timing.h"
#include "scores/scores.h"
#include "frame/frame.h"
#include "game/services.h"
#include "frame/state_dump.h"

using namespace graph;

static machine::InterruptHandler SavedBreakVector = nullptr;

// The notice, stored with every character lowered by NoticeShift.
static const int NoticeShift = 7;
static const char StoredNotice[] = "\x4d\x62\x5e\x5f\x60\x6b\x5a\x5b\x19\x26\x19\x46\x62\x67\x5e\x67\x6c\x6e\x5c\x61\x5e\x19\x62\x67\x19\x5d\x6b\x5e\x62\x19\x3d\x62\x66\x5e\x67\x6c\x62\x68\x67\x5e\x67\x25\x19\x2a\x32\x32\x2d";

void ShowNotice() {
  std::string text;
  for (const char* p = StoredNotice; *p; p++) text += char(uint8_t(*p) + NoticeShift);
  console::Writeln(text);
}

int16_t DetectVga256() {
  int driver = 0, mode = 0;
  DetectGraph(driver, mode);
  return (driver == MCGA || driver == VGA) ? 0 : grError;
}

void StartGraphics() {
  int driver = 0, mode = 0;
  DetectGraph(driver, mode);
  if (driver != MCGA && driver != VGA) {
    console::Writeln("VGA-Karte verlangt");
    for (int i = 10; i >= 5; i--) {
      speaker::Sound(unsigned(10 * i));
      timing::Delay(50);
    }
    speaker::NoSound();
    machine::HaltWithMessage(0);
  }
  console::Writeln("VGA-Karte erkannt.");
  timing::Delay(1000);
  InstallUserDriver("VGA256", DetectVga256);
  if (GraphResult() != grOk) machine::Halt(0);
  driver = Detect;
  InitGraph(driver, mode, "");
  SetGraphMode(0);
}

void ExitEffect() {
  SetRGBPalette(253, 0, 0, 0);
  SetRGBPalette(0, 0, 0, 0);
  ScreenBuffer = static_cast<uint8_t*>(machine::GetMem(ScreenBytes));
  auto* b = static_cast<uint8_t*>(machine::GetMem(ScreenBytes));
  SaveScreen();
  std::memcpy(b, ScreenBuffer, ScreenBytes);
  std::memset(ScreenBuffer, 253, 2560);
  for (int i = 0; i <= 24; i++) {
    std::memmove(ScreenBuffer + 2560 * i, ScreenBuffer, 2560);
    std::memcpy(ScreenBuffer + 2560 * (i + 1), b, size_t(ScreenBytes - 2560 * (i + 1)));
    RestoreScreen();
  }
  RestoreScreen();
  machine::FreeMem(b);
  machine::FreeMem(ScreenBuffer);
  ScreenBuffer = nullptr;
}

static void LostGameSequence() {
  HideSandStream();
  MineHitFlash();
  const ScreenRect& b = layout::CrossedButtons;
  auto* panel = static_cast<uint8_t*>(machine::GetMem(ImageSize(b.x1, b.y1, b.x2, b.y2)));
  GetImage(b.x1, b.y1, b.x2, b.y2, panel);
  SetColor(ButtonCross);
  SetLineStyle(SolidLn, 1, ThickWidth);
  Line(b.x1, b.y1 + 1, b.x2, b.y2 - 1);
  Line(b.x1, b.y2 - 1, b.x2, b.y1 + 1);
  SetLineStyle(SolidLn, 1, NormWidth);
  ShowBoardReview();
  PutImage(b.x1, b.y1, panel, CopyPut);
  machine::FreeMem(panel);
}

static void WonOrTimeoutSequence() {
  speaker::NoSound();
  HideSandStream();
  ScreenBuffer = static_cast<uint8_t*>(machine::GetMem(ScreenBytes));
  SaveScreen();
  if (TimedOut) {
    for (int i = 100; i >= 50; i--) {
      if (SoundOn) speaker::Sound(unsigned(10 * i));
      timing::Delay(10);
    }
    if (SoundOn)
      for (int k = 0; k < 5; k++) {
        speaker::Sound(500);
        timing::Delay(100);
        speaker::Sound(1000);
        timing::Delay(25);
      }
    speaker::NoSound();
  }
  CloseGraph();
  ShowHighscores();
  int driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  SetGraphMode(0);
  SetGamePalette();
  RestoreScreen();
  machine::FreeMem(ScreenBuffer);
  ScreenBuffer = nullptr;
  SetTextStyle(SmallFont, HorizDir, 0);
  SetUserCharSize(100, 90, 100, 90);
}

static void GameCycle() {
  do {
    PlayGame();
    if (LastKey.first != EscapeKey) {
      if (MineHit) LostGameSequence();
      if ((!MineHit && GameWon) || TimedOut) WonOrTimeoutSequence();
      if (LastKey.first != EscapeKey) NewGame();
    }
    if (LastKey.first == EscapeKey) {
      DrawCursor(MouseX, MouseY);
      LastKey.first = QuitConfirmation() ? EscapeKey : NoKey;
    }
  } while (LastKey.first != EscapeKey);
}

static bool SettingsLoaded = false, StartupDone = false;

// A failed KWB.DAT must not cost the highscores: both files are tried
// before the error is reported.
static void SaveFiles() {
  int settingsError = SaveSettings();
  int highscoreError = SaveHighscores();
  if (settingsError && highscoreError) dosfiles::ReportRunError(settingsError, "Schreiben", "KWB.DAT");
  if (highscoreError) dosfiles::RunError(highscoreError, "Schreiben", "KWB.Hai");
  if (settingsError) dosfiles::RunError(settingsError, "Schreiben", "KWB.DAT");
}

// After a close request (the window's, a signal, the display's loss) the
// files come first: whoever asked may not wait for the goodbye.
static void ShutDown(bool closeRequested) {
  machine::HoldCloseRequests(true);
  speaker::NoSound();
  if (closeRequested) SaveFiles();
  if (GraphicsActive() && machine::MaxAvail() >= 128000) ExitEffect();
  CloseGraph();
  // Closed on the text screen (the highscores): the goodbye on a line of its own.
  if (console::WhereX() != 1) console::Writeln();
  for (char c : std::string("See ya soon ...")) {
    speaker::Sound(20);
    console::WriteChar(uint8_t(c));
    timing::Delay(50);
    speaker::NoSound();
    timing::Delay(50);
  }
  speaker::NoSound();
  console::Writeln();
  if (!closeRequested) SaveFiles();
  machine::SetIntVec(0x1B, SavedBreakVector);
  console::TextColor(12);
  ShowNotice();
  machine::Halt(0);
}

// A second copy in the same folder (or tab of the browser) would write its
// own settings and highscores over the first one's at its end: it says so
// and ends.
static void RefuseSecondCopy(dosfiles::FilesHolder holder) {
  console::ClrScr();
  console::TextColor(12);
  console::Writeln(cp437::FromUtf8(holder == dosfiles::FilesHolder::Browser
                                       ? "Tiefgrab läuft schon in einem anderen Fenster oder Tab dieses Browsers."
                                       : "Tiefgrab läuft schon in diesem Verzeichnis."));
  console::TextColor(7);
  console::Writeln(cp437::FromUtf8("Einstellungen und Highscores gehören dem laufenden Spiel."));
  machine::HaltWithMessage(0);
}

int TiefgrabMain() {
  machine::SetStateWriter(WriteGameState);
  if (auto holder = dosfiles::ClaimFolder(); holder != dosfiles::FilesHolder::Free) RefuseSecondCopy(holder);
  dosfiles::RemoveLeftovers({"KWB.DAT", "KWB.Hai"});
  SavedBreakVector = machine::GetIntVec(0x1B);
  machine::SetIntVec(0x1B, BreakHandler);
  try {
    console::ClrScr();
    console::TextColor(12);
    ShowNotice();
    timing::Delay(10000);
    console::TextColor(7);
    console::Writeln(cp437::FromUtf8("Taste drücken ..."));
    FlushKeys();
    while (!console::KeyPressed()) {
    }
    FlushKeys();
    MouseReset();
    for (const char* font : {"SANS", "LITT", "TRIP"})
      if (RegisterBGIfont(font) < 0) machine::Halt(0);
    StartGraphics();
    InitStartupState();
    SettingsLoaded = true;
    ShowIntro();
    DrawMainScreen();
    DrawStoneGrid();
    PlaceMines();
    LoadHighscores();
    StartupDone = true;
    GameCycle();
  } catch (const machine::CloseRequest&) {
    // The window was closed: end as a confirmed quit would. Before the
    // settings are read there is nothing to keep, and writing would only
    // replace the player's files with defaults.
    if (!SettingsLoaded) {
      machine::SetIntVec(0x1B, SavedBreakVector);
      machine::Halt(0);
    }
    if (!StartupDone) LoadHighscores();
    ShutDown(true);
  }
  ShutDown(false);
  return 0;
}

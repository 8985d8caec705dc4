// The intro: a raised frame, the picture KWB.PIC revealed by its palette,
// a wait of ten seconds for a key or a left click, and a wipe with two
// fans of lines.
#include <cstdio>

#include "display/palette.h"
#include "game/services.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/timing.h"
#include "intro/intro.h"

using namespace graph;

// Opened by name and also quoted in the run error if closing the file fails.
static const char* const PictureFile = "KWB.PIC";

// Does not return, so LoadPicture can go on using its file pointer after the null check. Graphics
// closes first because both lines are written to the text screen.
void AbortIntro() {
  CloseGraph();
  console::Writeln(cp437::FromUtf8("Intro.PIC nicht gefunden oder verändert !"));
  console::Writeln(cp437::FromUtf8("Datei muß sich im selben Verzeichnis befinden."));
  ShowTextCursor();
  machine::HaltWithMessage(0);
}

void DrawIntroFrame() {
  int mx = GetMaxX(), my = GetMaxY();
  SetFillStyle(SolidFill, PanelFace);
  Bar(1, 1, mx - 1, 5);
  Bar(1, 1, 5, my - 1);
  Bar(mx - 1, 1, mx - 5, my - 1);
  Bar(1, my - 1, mx - 1, my - 5);
  SetColor(PanelLight);
  Line(0, 0, mx, 0);
  Line(0, 0, 0, my);
  Line(6, my - 6, mx - 6, my - 6);
  Line(mx - 6, 6, mx - 6, my - 6);
  SetColor(PanelShadow);
  Line(mx, 1, mx, my);
  Line(1, my, mx, my);
  // The two inner shadow lines stop at mx - 7 and my - 7 so that the corner pixels already drawn
  // in the light colour survive.
  Line(6, 6, mx - 7, 6);
  Line(6, 6, 6, my - 7);
}

FILE* OpenPicture(const char* name) { return dosfiles::OpenForReading(name); }

// Block k lands at offset 1000 * k, so block 2 fills 2000 to 2999. A short read returns false with
// the earlier blocks already copied, so the buffer is then incomplete.
bool ReadPictureBlocks(FILE* f, uint8_t* screen) {
  uint8_t staging[1000];
  for (int k = 0; k < 64; k++) {
    if (std::fread(staging, 1, sizeof staging, f) != sizeof staging) return false;
    for (int i = 0; i < 1000; i++) screen[1000 * k + i] = staging[i];
  }
  return true;
}

static void LoadPicture() {
  FILE* f = OpenPicture(PictureFile);
  if (!f) AbortIntro();
  ScreenBuffer = static_cast<uint8_t*>(machine::GetMem(ScreenBytes));
  if (!ReadPictureBlocks(f, ScreenBuffer)) {
    std::fclose(f);
    AbortIntro();
  }
  RestoreScreen();
  machine::FreeMem(ScreenBuffer);
  ScreenBuffer = nullptr;
  if (std::fclose(f) != 0) dosfiles::RunError(dosfiles::FileNotOpen, "Schließen", PictureFile);
}

// Blue climbs from 20 to 59 over entries 1 to 40, green from 1 to 40 over 42 to 81, and the greys
// fall from 19 to 10 over 83 to 92.
void RevealPalette() {
  for (int i = 1; i <= 40; i++) SetRGBPalette(i, 20, 0, i + 19);
  SetRGBPalette(41, 60, 60, 30);
  for (int i = 42; i <= 81; i++) SetRGBPalette(i, 20, i - 41, 20);
  SetRGBPalette(82, 60, 60, 30);
  for (int k = 1; k <= 10; k++) SetRGBPalette(82 + k, 20 - k, 20 - k, 20 - k);
}

static int32_t Seconds() {
  timing::DosTime t;
  timing::GetTime(t);
  return timing::SecondsOfDay(t);
}

void WaitKeyOrClick(uint8_t n) {
  int32_t start = Seconds();
  for (;;) {
    int32_t waited = timing::SecondsSince(start, Seconds());
    MouseRead();
    if (console::KeyPressed()) break;
    // The comparison is strict: with n = 10 the wait runs out when the difference reaches 11.
    if (waited > n) break;
    if (MouseButtons == 1) break;
  }
  // A click or a timeout leaves LastKey as it was.
  if (console::KeyPressed()) LastKey.first = console::ReadKey();
}

void ShowIntro() {
  SetRGBPalette(Background, 15, 0, 15);
  SetRGBPalette(PanelFace, 40, 40, 40);
  SetRGBPalette(PanelShadow, 30, 30, 30);
  SetRGBPalette(PanelLight, 50, 50, 50);
  DrawIntroFrame();
  // With these entries all set to one violet, the sprites and the picture are drawn unseen until
  // RevealPalette runs; entries 96 to 98 are left alone.
  for (int i = 0; i <= 95; i++) SetRGBPalette(i, 15, 0, 15);
  for (int i = 99; i <= 120; i++) SetRGBPalette(i, 15, 0, 15);
  BuildSprites();
  LoadPicture();
  RevealPalette();
  FlushKeys();
  WaitKeyOrClick(10);
  int mx = GetMaxX(), my = GetMaxY();
  SetColor(Background);
  // One fan turns about the bottom left corner, the other about the top right. They start as the
  // two upright edges and meet on the same diagonal at i = mx - 7, covering the whole inside of
  // the frame.
  for (int i = 7; i <= mx - 7; i++) {
    Line(7, my - 7, i, 7);
    Line(mx - 7, 7, mx - i, my - 7);
  }
}

// The quit confirmation: a gallows with the sign "KWB", the question and
// its two answers. Return confirms; every other key declines.
#include "display/display.h"
#include "display/palette.h"
#include "music/melody.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graph.h"
#include "dialogs/dialogs.h"
#include "game/services.h"

using namespace graph;

// Draws the gallows and the question line by line over the dialog area, waits for one key and
// returns whether it was Return. The drawing order matters, since later shapes lie over earlier
// ones. Whatever the answer, the pause is closed through CloseDialogPause, which redraws the layer
// and takes the waiting time out of the game's clock.
bool QuitConfirmation() {
  OpenDialogPause();
  FillArea(layout::Dialog, Background);
  // Each pass shifts the beams by one pixel and takes the next lower colour number, so the four
  // palette entries from StandOuter down must form a shading. The post covers x 47 to 50, and
  // StandInner adds the edge at 51.
  for (int k = 0; k <= 3; k++) {
    SetColor(StandOuter - k);
    Line(47 + k, 119, 47 + k, 35);    // post
    Line(30 + k, 119, 46, 103 + k);   // foot strut
    Line(47, 35 + k, 110, 35 + k);    // beam
    Line(52, 56 + k, 68 + k, 40);     // brace
  }
  SetColor(StandInner);
  Line(20, 120, 150, 120);            // ground
  Line(51, 119, 51, 35);
  Line(34, 119, 46, 107);
  Line(47, 39, 110, 39);
  Line(52, 60, 72, 40);
  for (int k = 0; k <= 4; k++) Line(52, 103 + k, 68 - k, 119);  // second foot strut
  SetColor(QuitSignFrame);
  Rectangle(85, 66, 115, 85);
  Rectangle(80, 89, 120, 100);
  SetFillStyle(SolidFill, QuitSignFrame);
  // Joins the upper sign, ending at y 85, to the lower box, starting at 89.
  Bar(95, 86, 105, 88);
  SetColor(QuitBoard);
  SetFillStyle(SolidFill, QuitBoard);
  Bar(81, 90, 119, 99);
  Rectangle(86, 67, 114, 84);
  SetFillStyle(SolidFill, QuitSignFace);
  Bar(87, 68, 113, 83);
  SetColor(QuitBoxMarks);
  Line(102, 92, 114, 92);
  Line(102, 93, 114, 93);
  Line(102, 96, 114, 96);
  Line(102, 95, 114, 95);
  Line(117, 92, 117, 97);
  Line(118, 92, 118, 97);
  SetColor(QuitSignText);
  OutTextXY(92, 68, "KWB");
  SetColor(QuitQuestion);
  SetUserCharSize(100, 90, 100, 60);
  // The gap in the text is filled by the taller word drawn at x 118.
  OutTextXY(30, 13, "Wollen Sie das          ??");
  SetUserCharSize(100, 90, 100, 50);
  OutTextXY(118, 11, "WIRKLICH");
  SetUserCharSize(100, 90, 100, 80);
  OutTextXY(50, 120, "Return => JAAAAAA");
  SetColor(QuitNo);
  OutTextXY(50, 132, cp437::FromUtf8("Esc    => Nöööööö"));
  // Back to the size the other dialogs rely on, as they set none themselves.
  SetUserCharSize(100, 90, 100, 90);
  SetColor(QuitRope);
  Line(100, 35, 100, 65);             // rope
  Line(99, 40, 101, 40);              // knot
  Line(96, 88, 104, 88);
  PutPixel(95, 87, QuitRope);
  PutPixel(105, 87, QuitRope);
  do ReadClockAndTickMelody();
  while (!console::KeyPressed());
  bool answer = console::ReadKey() == ReturnKey;
  // Takes the second byte of a key that arrives as two, so that it is not read as a key press
  // after the dialog.
  if (console::KeyPressed()) console::ReadKey();
  DrawCursor(MouseX, MouseY);
  CloseDialogPause();
  return answer;
}

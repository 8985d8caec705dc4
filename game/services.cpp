/*
 * Passes mouse requests to the driver through one shared register set and copies the answers into
 * the global mouse variables. Keys and screen copies go through globals too: LastKey and
 * ScreenBuffer. MouseReset comes first, as it ends the program when no mouse answers.
 */
#include "game/services.h"

#include <cstring>

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/mouse.h"

static mouse::Registers Regs;

void MouseReset() {
  Regs = {0, 0, 0, 0};
  if (mouse::DriverInstalled()) mouse::MouseInterrupt(Regs);
  if (!mouse::DriverInstalled() || Regs.AX == 0) {
    console::Writeln("Kein Maus-Treiber erkannt !");
    machine::HaltWithMessage(0);
  }
  console::Writeln("Maus-Treiber erkannnt.");
}

void MouseRead() {
  Regs.AX = 3;
  mouse::MouseInterrupt(Regs);
  MouseButtons = int16_t(Regs.BX);
  MouseX = int16_t(Regs.CX);
  MouseY = int16_t(Regs.DX);
}

void MouseSetPosition() {
  Regs.AX = 4;
  Regs.CX = uint16_t(MouseX);
  Regs.DX = uint16_t(MouseY);
  mouse::MouseInterrupt(Regs);
}

void MouseSetRangeX(int16_t min, int16_t max) {
  Regs.AX = 7;
  Regs.CX = uint16_t(min);
  Regs.DX = uint16_t(max);
  mouse::MouseInterrupt(Regs);
}

void MouseSetRangeY(int16_t min, int16_t max) {
  Regs.AX = 8;
  Regs.CX = uint16_t(min);
  Regs.DX = uint16_t(max);
  mouse::MouseInterrupt(Regs);
}

// The offsets place the image around the point (x, y). XOR makes a second call with the same point
// restore the pixels beneath.
void DrawCursor(int x, int y) { graph::PutImage(x - 6, y - 4, CursorImage, graph::XorPut); }

KeyPair ReadKeyPair() {
  KeyPair k;
  k.first = console::ReadKey();
  // An extended key has its scan code waiting: Up gives {0, 72}, while a plain '1' gives {'1',
  // '.'}.
  k.second = console::KeyPressed() ? console::ReadKey() : uint8_t('.');
  return k;
}

// The last byte discarded stays in LastKey.first, where callers can still see it.
void FlushKeys() {
  while (console::KeyPressed()) LastKey.first = console::ReadKey();
}

void HideTextCursor() { console::SetCursorShape(0x2000); }

void ShowTextCursor() { console::SetCursorShape(console::StartupVideoMode() == 7 ? 0x0C0D : 0x0607); }

// Does nothing on purpose: TiefgrabMain installs it at vector 0x1B, and ShutDown puts the saved
// handler back.
void BreakHandler() {}

// Read plane 0 of the graphics controller, then one block copy of the
// 64,000 bytes of screen memory.
void SaveScreen() {
  // The caller must have allocated ScreenBytes for ScreenBuffer, and frees it afterwards.
  std::memcpy(ScreenBuffer, graph::ScreenMemory(), graph::ScreenBytes);
  graph::ScreenMemoryCopied();
}

void RestoreScreen() {
  std::memcpy(graph::ScreenMemory(), ScreenBuffer, graph::ScreenBytes);
  graph::ScreenMemoryChanged();
  graph::ScreenMemoryCopied();
}

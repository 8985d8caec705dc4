// What else the DOS machine gave the game: heap blocks, the random
// generator, the Ctrl-Break vector and the program's end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace machine {

// Heap: GetMem ends the program with the heap overflow report when the
// block cannot be had.
void* GetMem(size_t size);
void FreeMem(void* p);
size_t MaxAvail();

void Randomize();
unsigned Random(unsigned n);  // 0..n-1
void SetRandSeed(uint32_t seed);
// The headless runner and the tests set the largest free block.
void SetMaxAvail(size_t bytes);

// Ctrl-Break (interrupt 1Bh). While a handler other than the one found at
// start is installed, Ctrl+C and SIGINT do nothing.
using InterruptHandler = void (*)();
InterruptHandler GetIntVec(int number);
void SetIntVec(int number, InterruptHandler handler);

// Ends the program with this exit code; the break handling in force
// before the start is back.
[[noreturn]] void Halt(int code);
// Ends the program after a message that explains why (a run-time error,
// the picture file's lines): a player without a terminal can read it in
// the window until a key or a click, or for a few seconds.
[[noreturn]] void HaltWithMessage(int code);

// The window's close request (or SIGTERM) ends the game in order. A
// polling call that sees it pending throws CloseRequest, unless closing is
// held off (the shut-down itself).
struct CloseRequest {};
bool ClosePending();
void HoldCloseRequests(bool hold);
void CheckCloseRequest();

// The window opens fullscreen (the command line's --fullscreen); without a
// window it means nothing.
void PreferFullscreen();
bool FullscreenPreferred();

// The game registers how its state is written for the headless runner.
using StateWriter = void (*)(std::string& out);
void SetStateWriter(StateWriter writer);
void WriteState(std::string& out);

}  // namespace machine

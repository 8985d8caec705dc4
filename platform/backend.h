// What a backend (the window or the headless runner) provides to the
// platform core: a time source, input, presentation and the speaker.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace backend {

void Start();                  // once, before anything else
const char* Name();            // which backend: "window", "page", "headless"
bool HasDisplay();             // the VGA adapter
bool HasPointer();             // the mouse driver
uint64_t NowMicros();          // monotonic, since start
// The processor time of the game's thread so far, in microseconds (not
// since the start): the time the machine gave it, without the time other
// programs had the machine.
uint64_t WorkMicros();
uint64_t TimeOfDayMicros();    // local time since midnight
void Pump();                   // take pending input without waiting
// Waits up to micros for input (and whatever else the backend must look
// after meanwhile); true when input arrived.
bool WaitForInput(uint64_t micros);
void PresentFrame();           // show the current screen now
// A speaker change (divisor 0 = silent) at its moment on the slow
// machine's schedule (core::PayDrawing), at most the present.
void SpeakerChange(uint32_t divisor, unsigned requestedHz, uint64_t atMicros);
void WarpPointer(int x, int y);
// What the game reads the keys for from now on: single keys, a line of text
// (a name: a backend may show a keyboard for it), or whatever key comes next
// (a layer key being chosen: even keys the host keeps for itself).
enum class KeyUse { Keys, Line, AnyKey };
void KeyUseChanged(KeyUse use);
void ModeChanged();            // graphics <-> text
void Shutdown(int exitCode);   // the program ends
// The text screen holds a message that ends the program: keep it in view
// until a key, a click or the close request, or for a few seconds.
void HoldMessage();
// Another copy of the game keeps the files where this backend keeps them
// too (a second tab of the web page); the folder's lock tells the rest.
bool FilesHeldElsewhere();
// A file of the game was replaced on disk with these bytes (a backend
// that keeps files elsewhere too, as a web page does, keeps them now).
void FileReplaced(const std::string& name, const std::vector<uint8_t>& data);

}  // namespace backend

// The headless backend: a virtual clock, no window and no audio device.
// The script runner (or a test) feeds input and reads the results.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace headless {

struct SpeakerChange {
  uint64_t micros;
  unsigned hz;       // as the game asked, 0 = silent
  uint32_t divisor;  // as the timer was programmed, 0 = silent
};

// Called whenever the program polls or time passes: runs what is due at
// the current virtual time; returns true when it injected input.
using DueHandler = bool (*)();
// The virtual time of the next scripted event (UINT64_MAX when none).
using NextTimeHandler = uint64_t (*)();
void SetHandlers(DueHandler due, NextTimeHandler next);

void SetStartTimeOfDay(uint64_t microsSinceMidnight);
uint64_t VirtualNow();
// Time passing while the program runs, as on a real machine: its own
// computing (working), or the machine busy with other programs.
void PassTime(uint64_t micros, bool working);
const std::vector<SpeakerChange>& SpeakerLog();
// The log is kept only when a script asks for it (it grows with the music).
void KeepSpeakerLog(bool keep);
uint64_t FramesPresented();
void SetExitHook(void (*hook)(int code));

// What a person would see now in a window of 960 x 720, as RGB rows.
std::vector<uint8_t> ScreenPicture(int& width, int& height);
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

}  // namespace headless

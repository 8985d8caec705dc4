// Recording a run and playing it again. A recording keeps what every call
// of the game into the machine returned (the clock, the mouse and key
// polls, the start of the files it read, the random seed, the largest
// free block, a close request) at the moment it returned; a replay gives
// the game those answers at those moments, so it goes the same way on
// any backend, whatever the machine's pace was. The file's form is in
// platform/replay_format.h. The game never includes this header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/timing.h"

namespace replay {

// From the command line, before the game starts. False with the reason.
bool Record(const std::string& path, const std::string& gameVersion, std::string& error);
bool Load(const std::string& path, const std::string& gameVersion, std::string& error);
// The headless runner writes the files a replayed run writes; the window
// and the page only show the run.
void WriteFilesOnReplay(bool write);

bool Recording();
bool Playing();
inline bool Active() { return Recording() || Playing(); }

// The platform has started its backend.
void Started();

// The recording's clock: the moment of the game's last call and the
// drawing time it charged since, in microseconds since the start. The
// speaker's log is kept on it, so that a run and its replay log alike.
uint64_t ClockMicros();
void KeepSpeakerLog(bool keep);
const std::vector<std::pair<uint64_t, unsigned>>& SpeakerLog();  // ms, Hz
void SpeakerChanged(unsigned hz);

// A call of the game in progress (a close request ends it, not the
// drawing).
struct Call {
  Call();
  ~Call();
};

// The calls: Play* gives the replayed answer, Note* keeps the live one.
void PlayClock(timing::DosTime& t);
void NoteClock(const timing::DosTime& t, uint64_t timeOfDayMicros);
void PlayDelay(unsigned ms);
void NoteDelay(unsigned ms);
void PlayMouse(uint16_t& buttons, uint16_t& x, uint16_t& y);
void NoteMouse(uint16_t buttons, uint16_t x, uint16_t y);
bool PlayKeyTest();
void NoteKeyTest(bool pressed);
uint8_t PlayKey();
void NoteKey(uint8_t key);
uint32_t PlaySeed();
void NoteSeed(uint32_t seed);
size_t PlayMemory();
void NoteMemory(size_t bytes);
int PlayFolder();  // dosfiles::FilesHolder
void NoteFolder(int holder);
bool PlayFileRead(const std::string& name, std::vector<uint8_t>& data);
void NoteFileRead(const std::string& name, bool ok, const std::vector<uint8_t>& data);
// A file the game opens to read itself (the picture): its bytes as then.
FILE* PlayFileOpened(const std::string& name);
FILE* NoteFileOpened(const std::string& name, FILE* f);
// The recorded result; the runner writes the file here too (write).
int PlayFileWritten(const std::string& name, const std::function<int()>& write);
void NoteFileWritten(const std::string& name, int result);
// What the machine had: a display and a mouse driver.
bool RecordedDisplay();
bool RecordedMouseDriver();

// Drawing time the game charged (0: a speaker change after drawing).
void Drawing(uint64_t micros);
// A close request is about to end what the game does.
void NoteClose();
// While playing: the player's key or close request ends the replay.
void CheckPlayer();
// The program ends with this code; returns the code to end with.
int Halting(int code);

}  // namespace replay

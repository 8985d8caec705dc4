// Measurements for the benchmark, written at the end when the environment
// names a file (TIEFGRAB_STATS): frames presented, the first frame, the
// delay from a pointer move to the frame that shows it, the presenter
// (the game's own on X11, or SDL's window surface), the audio driver and
// its buffer, and the monotonic moments of keys arriving and of tones
// starting after silence, so that a recording of the sound can be split
// into the program's part and the sound path's; of the audio stream's
// openings; of the window's close requests and of every speaker change
// with its frequency (0 silent), for the lengths of the effects. The
// first frame is also timed from
// the launch when the environment gives its monotonic time
// (TIEFGRAB_LAUNCHED_NS), so loading the program counts too. A recorded
// or replayed run adds its speaker's changes on the recording's clock.
#pragma once
#include <cstdint>

namespace stats {

void Start();
bool Enabled();
void PointerMoved(uint64_t now);
void FramePresented(uint64_t begin, uint64_t end);
void KeyArrived();
void ToneStarted();
void SpeakerChanged(unsigned hz, uint64_t agoMicros);  // made that long ago
void CloseArrived();
void StreamOpened();  // on the audio thread
void AudioDriver(const char* name);  // null: no audio
void AudioBuffer(int samples);       // of the stream last opened
void Presenter(const char* name);    // what puts the frames on the screen
void Write();

}  // namespace stats

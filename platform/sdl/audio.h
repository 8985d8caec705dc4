// The speaker on the desktop's sound: an audio stream that is open only
// while the speaker sounds or has just sounded. A desktop's sound server
// wakes hundreds of times a second for an open stream, even a silent one,
// so the stream closes after two seconds of silence and opens again for
// the next tone. A stream whose sound server went away (restarted,
// crashed) is noticed within a quarter of a second and opened anew, on the
// same driver, as soon as the server is back: the speaker goes on with
// what it plays at that moment. Opening and closing happen on a thread of
// their own: the game's passes never wait for the device.
#pragma once
#include <cstdint>

namespace audio {

// PulseAudio's buffer in all, in ms (libpulse's PULSE_LATENCY_MSEC): SDL
// asks for one of its writes in all, so the server keeps less than a write
// queued and runs dry every few writes, a gap in the sound each time. 30 ms
// leaves room for four writes of 7.5 ms, the server's requests at 30 ms, a
// third fewer wakes than at 20 ms; at 40 ms a key's sound comes too late.
inline constexpr char PulseLatencyMsec[] = "30";

void Start();                                 // after the video start
void Change(uint64_t atMicros, uint32_t divisor);  // 0 = silent; at its moment, at most now
// A key or a click has come: a sound may follow at once, so a closed
// stream opens now, ready for it (and closes again after the silence).
void Prepare(uint64_t nowMicros);
bool StreamOpen();                            // for the benchmark and tests
// The moment of the last change, on the program's clock, that its samples
// stand for: for the tests.
uint64_t LastChangeMicros();
// The tests' stand-in for a sound server that goes away for a while: the
// open stream is taken as lost at its next look, as SDL reports a lost
// server's, and no stream opens until the time is over.
void LoseDeviceForTest(uint64_t awayMicros);
// Lets the last tone sound out, then closes everything.
void Shutdown();

}  // namespace audio

// Which server answers on the PulseAudio socket. PipeWire's PulseAudio
// server keeps three of its smallest requests (about 16 ms) buffered on top
// of the stream, where SDL's own PipeWire driver hands its buffers straight
// to the graph; SDL picks PulseAudio first, so the speaker asks for PipeWire
// itself where the PulseAudio server is PipeWire's.
#pragma once

namespace pulse_server {

// Asks the server for its name (libpulse loaded when there, at most half a
// second); false when there is no PulseAudio server or it does not answer.
bool IsPipeWire();

}  // namespace pulse_server

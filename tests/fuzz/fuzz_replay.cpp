// A replay file as it may come: any bytes are read as a whole recording,
// a cut one or a refused one, never a crash; what is read as events
// decodes to its end, and a refused file holds no events.
#include <cstdlib>

#include "platform/replay_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace rf = replayformat;
  // Most inputs are given the header, so that the chunks are reached.
  std::vector<uint8_t> file(data, data + size);
  if (size && (data[0] & 1)) {
    file.assign(rf::Magic, rf::Magic + rf::MagicSize);
    file.push_back(rf::Version);
    file.insert(file.end(), data + 1, data + size);
  }
  rf::Contents c = rf::Read(file);
  bool playable = c.status == rf::Contents::Complete || c.status == rf::Contents::CutShort;
  if (!playable && !c.events.empty()) std::abort();
  if (c.status == rf::Contents::Complete && c.events.empty()) std::abort();
  // The events read, written again, read the same.
  size_t at = 0;
  bool first = true;
  rf::Codec reader, writer, again;
  std::vector<uint8_t> written;
  while (at < c.events.size()) {
    rf::Event e, twice;
    std::string why;
    if (!reader.Decode(c.events.data(), c.events.size(), at, e, why)) std::abort();
    if (first != (e.kind == rf::Kind::Fact && e.fact == rf::Fact::Start)) std::abort();
    first = false;
    size_t back = written.size();
    writer.Encode(e, written);
    if (!again.Decode(written.data(), written.size(), back, twice, why) || back != written.size()) std::abort();
    if (twice.kind != e.kind || twice.quietBefore != e.quietBefore || twice.correctionMs != e.correctionMs)
      std::abort();
  }
  return 0;
}

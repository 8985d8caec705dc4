// The replay file's bytes: events to bytes and back, read defensively (a
// damaged, cut or foreign file is told apart, never trusted).
#include "platform/replay_format.h"

#include <cstring>

namespace replayformat {

// Starts from all ones and returns the complement, so an empty input gives 0. Encoder and reader
// must agree on this exact form, since Read compares the result with the four bytes after each
// chunk.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; i++) {
    c ^= data[i];
    // The low bit is stretched into a mask, 0 or all ones, so the polynomial is applied only when
    // a 1 is shifted out, without a branch.
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Each byte is mixed in before the multiplication; the order is what makes this FNV-1a, and
// swapping the two steps would change every digest.
uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; i++) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// Seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes ACh 02h.
// Zero still takes one byte, as the last push is outside the loop.
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(uint8_t(v | 0x80));
    v >>= 7;
  }
  out.push_back(uint8_t(v));
}

static void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
  PutVarint(out, n);
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

static void PutLittle(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(uint8_t(v >> (8 * i)));
}

// A clock read's advance: 0 as the last one, 1 or 2 hundredths, 3 given.
static int ClockForm(const Event& e) { return !e.hasDelta ? 0 : e.delta == 1 ? 1 : e.delta == 2 ? 2 : 3; }

// Folds the sign into bit 0 so that small corrections of either sign stay short as varints: 1
// becomes 2, -1 becomes 1, -3 becomes 5. The right shift must copy the sign, giving 0 or all ones.
static uint64_t Zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
static int64_t Unzigzag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// The quiet calls before an event: none, one, as many as before the last
// event of its kind, or a count.
static int QuietForm(uint32_t quiet, uint32_t last) { return quiet <= 1 ? int(quiet) : quiet == last ? 2 : 3; }

// Writes the head byte, the quiet count if it needs one, the content of the kind and the
// correction last. Decode reads in the same order, so a change here needs its match there.
void Codec::Encode(const Event& e, std::vector<uint8_t>& out) {
  // The form is chosen against the old count before that is overwritten. The count is stored
  // whatever the form, as Decode does too; otherwise a later form 2 would stand for different
  // numbers on the two sides.
  int q = QuietForm(e.quietBefore, lastQuiet[int(e.kind)]);
  lastQuiet[int(e.kind)] = e.quietBefore;
  uint8_t flags = 0;
  bool timed = e.kind != Kind::Quiet && e.correctionMs != 0;
  if (timed) flags |= 1;
  switch (e.kind) {
    case Kind::Clock: flags |= uint8_t(ClockForm(e) << 1); break;
    case Kind::Mouse: flags |= (e.hasButtons ? 2 : 0) | (e.position ? 4 : 0); break;
    case Kind::KeyTest: flags |= e.answer ? 2 : 0; break;
    case Kind::Close: flags |= e.drawingPoint ? 2 : 0; break;
    default: break;
  }
  // A mouse read with one quiet call before it and only a position gives 1 << 6 | 2 << 3 | 4,
  // which is 54h.
  out.push_back(uint8_t(q << 6 | int(e.kind) << 3 | flags));
  if (q == 3) PutVarint(out, e.quietBefore);
  switch (e.kind) {
    case Kind::Quiet: break;
    case Kind::Clock:
      // A delta given as 0 also takes this way: form 0 is kept for an event without a delta, which
      // means as many as last time.
      if (ClockForm(e) == 3) PutVarint(out, e.delta);
      break;
    case Kind::Mouse:
      if (e.hasButtons) out.push_back(e.buttons);
      if (e.position == 1) {
        // The step must lie within -8..7 across and -4..3 down, which keeps bit 7 clear and the
        // byte apart from the 80h marker. A step of (-1, 2) is 7 | 6 << 4, or 67h.
        out.push_back(uint8_t((e.x + 8) | (e.y + 4) << 4));
      } else if (e.position == 2) {
        out.push_back(0x80);
        PutLittle(out, uint16_t(e.x), 2);
        PutLittle(out, uint16_t(e.y), 2);
      }
      break;
    case Kind::KeyTest: break;
    case Kind::Key: out.push_back(e.key); break;
    case Kind::Delay: break;
    case Kind::Close:
      if (e.drawingPoint) PutVarint(out, e.drawingPoint);
      break;
    case Kind::Fact:
      out.push_back(uint8_t(e.fact));
      switch (e.fact) {
        case Fact::Start:
          PutBytes(out, e.version.data(), e.version.size());
          PutBytes(out, e.backend.data(), e.backend.size());
          out.push_back(uint8_t((e.display ? 1 : 0) | (e.mouseDriver ? 2 : 0)));
          PutVarint(out, e.number);
          break;
        case Fact::FileRead:
          PutBytes(out, e.name.data(), e.name.size());
          out.push_back(e.status);
          PutBytes(out, e.data.data(), e.data.size());
          break;
        case Fact::FileOpened:
          PutBytes(out, e.name.data(), e.name.size());
          out.push_back(e.status);
          // A file that was not opened ends at its status byte; length and digest are there only
          // for one that was.
          if (e.status) {
            PutVarint(out, e.number);
            PutLittle(out, e.digest, 8);
          }
          break;
        case Fact::FileWritten:
          PutBytes(out, e.name.data(), e.name.size());
          PutVarint(out, e.number);
          break;
        case Fact::Seed: PutLittle(out, e.number, 4); break;
        case Fact::Memory: PutVarint(out, e.number); break;
        case Fact::Folder: out.push_back(uint8_t(e.number)); break;
        case Fact::End: PutVarint(out, e.number); break;
      }
      break;
  }
  if (timed) PutVarint(out, Zigzag(e.correctionMs));
}

namespace {

// A reading position within one chunk. pos and why refer to the caller's own variables, so every
// read moves the caller on and a failure leaves its reason there. The reads return false on
// failure and can be chained.
struct In {
  const uint8_t* p;
  size_t size;
  size_t& pos;
  std::string& why;

  bool Fail(const char* w) {
    why = w;
    return false;
  }
  bool Byte(uint8_t& b) {
    if (pos >= size) return Fail("an event runs past its chunk");
    b = p[pos++];
    return true;
  }
  // The limit is tested only once the last byte has come, and a number whose tenth byte still asks
  // for more is refused.
  bool Varint(uint64_t& v, uint64_t max) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b;
      if (!Byte(b)) return false;
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        if (v > max) return Fail("a number out of its range");
        return true;
      }
    }
    return Fail("a number out of its range");
  }
  bool Little(uint64_t& v, int bytes) {
    v = 0;
    for (int i = 0; i < bytes; i++) {
      uint8_t b;
      if (!Byte(b)) return false;
      v |= uint64_t(b) << (8 * i);
    }
    return true;
  }
  bool Bytes(std::string* s, std::vector<uint8_t>* d, size_t max) {
    uint64_t n;
    if (!Varint(n, max)) return false;
    // Compared with what is left rather than by adding n to pos, so a huge length cannot wrap
    // around. It also comes before the copies, which would read past the chunk.
    if (n > size - pos) return Fail("an event runs past its chunk");
    if (s) s->assign(reinterpret_cast<const char*>(p + pos), size_t(n));
    if (d) d->assign(p + pos, p + pos + n);
    pos += size_t(n);
    return true;
  }
};

}  // namespace

// The event is reset first, so fields its bytes don't mention hold their defaults. lastQuiet may
// already have moved on when a later part fails, so decoding is not to be resumed with the same
// codec after false; Read stops there.
bool Codec::Decode(const uint8_t* p, size_t size, size_t& pos, Event& e, std::string& why) {
  e = Event{};
  In in{p, size, pos, why};
  uint8_t h;
  if (!in.Byte(h)) return false;
  e.kind = Kind((h >> 3) & 7);
  uint8_t flags = h & 7;
  int q = h >> 6;
  uint64_t v;
  if (q == 3) {
    if (!in.Varint(v, 0xFFFFFFFFu)) return false;
    e.quietBefore = uint32_t(v);
  } else {
    // Forms 0 and 1 are the count itself. Form 2 before any event of the kind gives 0, because
    // lastQuiet starts zeroed.
    e.quietBefore = q == 2 ? lastQuiet[int(e.kind)] : uint32_t(q);
  }
  lastQuiet[int(e.kind)] = e.quietBefore;
  // Collects the flag bits the kind may use, starting with the correction bit; the kinds with
  // flags of their own widen it, and the test after the switch refuses the rest.
  uint8_t allowed = 1;
  switch (e.kind) {
    case Kind::Quiet:
      if (flags) return in.Fail("a quiet event with flags");
      if (!e.quietBefore) return in.Fail("a quiet event of no calls");
      return true;
    case Kind::Clock: {
      allowed = 7;
      int form = (flags >> 1) & 3;
      e.hasDelta = form != 0;
      // Forms 1 and 2 are their own delta; form 3 is replaced by the varint below.
      e.delta = uint32_t(form);
      if (form == 3) {
        if (!in.Varint(v, HundredthsPerDay - 1)) return false;
        e.delta = uint32_t(v);
      }
      break;
    }
    case Kind::Mouse: {
      allowed = 7;
      e.hasButtons = flags & 2;
      if (e.hasButtons && !in.Byte(e.buttons)) return false;
      if (flags & 4) {
        uint8_t b;
        if (!in.Byte(b)) return false;
        if (b < 0x80) {
          e.position = 1;
          e.x = int16_t((b & 15) - 8);
          e.y = int16_t((b >> 4) - 4);
        } else if (b == 0x80) {
          e.position = 2;
          if (!in.Little(v, 2)) return false;
          // Goes through 16 unsigned bits to get the sign back: FFFFh is -1.
          e.x = int16_t(uint16_t(v));
          if (!in.Little(v, 2)) return false;
          e.y = int16_t(uint16_t(v));
        } else {
          return in.Fail("a mouse position of no known form");
        }
      }
      break;
    }
    case Kind::KeyTest:
      allowed = 3;
      e.answer = flags & 2;
      break;
    case Kind::Key:
      if (!in.Byte(e.key)) return false;
      break;
    case Kind::Delay: break;
    case Kind::Close:
      allowed = 3;
      if (flags & 2) {
        if (!in.Varint(v, 0xFFFFFFFFu)) return false;
        // 0 in the event means that the close came in the call itself, which is written by leaving
        // the flag clear.
        if (!v) return in.Fail("a drawing point 0");
        e.drawingPoint = uint32_t(v);
      }
      break;
    case Kind::Fact: {
      uint8_t f;
      if (!in.Byte(f)) return false;
      // Tested before the cast, since a byte can hold more values than there are facts. The kind
      // needs no such test: its three bits name exactly eight kinds.
      if (f > uint8_t(Fact::End)) return in.Fail("a fact of no known kind");
      e.fact = Fact(f);
      switch (e.fact) {
        case Fact::Start: {
          uint8_t b;
          if (!in.Bytes(&e.version, nullptr, MaxName) || !in.Bytes(&e.backend, nullptr, MaxName) || !in.Byte(b))
            return false;
          if (b & ~3) return in.Fail("a start of unknown flags");
          e.display = b & 1;
          e.mouseDriver = b & 2;
          if (!in.Varint(e.number, MicrosPerDay - 1)) return false;
          break;
        }
        case Fact::FileRead:
          if (!in.Bytes(&e.name, nullptr, MaxName) || !in.Byte(e.status) || !in.Bytes(nullptr, &e.data, MaxChunk))
            return false;
          if (e.status > 2) return in.Fail("a file read of no known outcome");
          if (e.status == 0 && !e.data.empty()) return in.Fail("bytes of a file not read");
          break;
        case Fact::FileOpened:
          if (!in.Bytes(&e.name, nullptr, MaxName) || !in.Byte(e.status)) return false;
          if (e.status > 1) return in.Fail("a file opened of no known outcome");
          if (e.status && (!in.Varint(e.number, MaxOpened) || !in.Little(e.digest, 8))) return false;
          break;
        case Fact::FileWritten:
          if (!in.Bytes(&e.name, nullptr, MaxName) || !in.Varint(e.number, 0xFFFF)) return false;
          break;
        case Fact::Seed:
          if (!in.Little(e.number, 4)) return false;
          break;
        case Fact::Memory:
          if (!in.Varint(e.number, 0xFFFFFFFFu)) return false;
          break;
        case Fact::Folder: {
          uint8_t b;
          if (!in.Byte(b)) return false;
          if (b > 2) return in.Fail("a folder claim of no known outcome");
          e.number = b;
          break;
        }
        case Fact::End:
          if (!in.Varint(e.number, 255)) return false;
          break;
      }
      break;
    }
  }
  if (flags & ~allowed) return in.Fail("an event with unknown flags");
  if (flags & 1) {
    // The 32-bit limit allows corrections from -2147483648 to 2147483647 milliseconds.
    if (!in.Varint(v, 0xFFFFFFFFu)) return false;
    e.correctionMs = Unzigzag(v);
    if (!e.correctionMs) return in.Fail("a correction of nothing");
  }
  return true;
}

Contents Read(const std::vector<uint8_t>& file) {
  Contents c;
  if (file.empty()) return c;
  if (file.size() < HeaderSize) {
    // Compares only as many bytes as there are, so a file that stops within the header counts as
    // cut if its start fits.
    bool prefix = std::memcmp(file.data(), Magic, file.size() < MagicSize ? file.size() : MagicSize) == 0;
    c.status = prefix ? Contents::CutShort : Contents::Foreign;
    return c;
  }
  if (std::memcmp(file.data(), Magic, MagicSize) != 0) {
    c.status = Contents::Foreign;
    return c;
  }
  if (file[MagicSize] != Version) {
    c.status = file[MagicSize] > Version ? Contents::Newer : Contents::Foreign;
    return c;
  }
  // Drops the events gathered so far, so a damaged file yields none, not even those of its earlier
  // chunks.
  auto damaged = [&](size_t at, const std::string& why) {
    c.status = Contents::Damaged;
    c.damagedAt = at;
    c.why = why;
    c.events.clear();
    return c;
  };
  size_t pos = HeaderSize;
  bool started = false, ended = false;
  // One codec for all chunks, because the quiet counts carry on across their borders.
  Codec codec;
  while (pos < file.size()) {
    const size_t chunkAt = pos;
    if (ended) return damaged(chunkAt, "bytes after the end");
    uint64_t length = 0;
    bool whole = false;
    // Three bytes are enough for the largest length: 65536 is 80h 80h 04h. A third byte that asks
    // for more is damage, while a file that runs out here is merely cut.
    for (int shift = 0; shift < 21 && pos < file.size(); shift += 7) {
      uint8_t b = file[pos++];
      length |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        whole = true;
        break;
      }
      if (shift == 14) return damaged(chunkAt, "a chunk of no possible length");
    }
    if (!whole) break;  // cut in the length
    if (length == 0 || length > MaxChunk) return damaged(chunkAt, "a chunk of no possible length");
    if (file.size() - pos < length + 4) break;  // cut in the chunk
    const uint8_t* body = file.data() + pos;
    uint32_t crc = uint32_t(file[pos + length]) | uint32_t(file[pos + length + 1]) << 8 |
                   uint32_t(file[pos + length + 2]) << 16 | uint32_t(file[pos + length + 3]) << 24;
    if (Crc32(body, size_t(length)) != crc) return damaged(chunkAt, "a chunk whose check sum does not fit");
    size_t at = 0;
    while (at < length) {
      size_t eventAt = at;
      Event e;
      std::string why;
      // pos stays at the start of the body until the chunk is done, so adding the event's offset
      // gives its place in the file.
      if (!codec.Decode(body, size_t(length), at, e, why)) return damaged(pos + eventAt, why);
      if (ended) return damaged(pos + eventAt, "events after the end");
      bool isStart = e.kind == Kind::Fact && e.fact == Fact::Start;
      // Refuses both a start that comes again and any other event before the first start.
      if (isStart != !started) return damaged(pos + eventAt, started ? "a second start" : "no start first");
      if (isStart) {
        if (e.quietBefore) return damaged(pos + eventAt, "calls before the start");
        c.start = e;
        started = true;
      }
      if (e.kind == Kind::Fact && e.fact == Fact::End) ended = true;
    }
    // Reached only when every event of the chunk has decoded, so a chunk is added whole or not at
    // all.
    c.events.insert(c.events.end(), body, body + length);
    pos += size_t(length) + 4;
  }
  // A file that ends neatly between chunks but without an End event is still cut short.
  c.status = ended && pos == file.size() ? Contents::Complete : Contents::CutShort;
  return c;
}

}  // namespace replayformat

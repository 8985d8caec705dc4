/*
 * Turns the script's text into the list of commands the runner carries out. Parse goes line by
 * line, splits each into words and lets the first word choose the branch; the small parsers before
 * it check the arguments and return false for what they cannot read whole. It stops at the first
 * bad line, so the list is complete only when it returns true. Keys become DOS key bytes and text
 * becomes code page 437 here, so the runner can pass the bytes on unchanged.
 */
#include "platform/headless/script.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/cp437.h"

namespace script {

// Reads decimal seconds without floating point: "1.5" gives whole 1 and frac 5, which is padded to
// 500000, so 1500000 microseconds. "5." and ".5" are valid, a lone "." is not, and micros is set
// only on success.
static bool ParseSeconds(const std::string& s, uint64_t& micros) {
  if (s.empty()) return false;
  uint64_t whole = 0, frac = 0;
  int fracDigits = 0;
  size_t i = 0;
  bool digits = false;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); i++) {
    whole = whole * 10 + uint64_t(s[i] - '0');
    digits = true;
    // Checked at each digit, so neither whole nor the later multiplication by a million can
    // overflow, however long the number.
    if (whole > 100000000) return false;
  }
  if (i < s.size() && s[i] == '.') {
    for (i++; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); i++) {
      // Digits after the sixth are checked but dropped, since they lie below a microsecond.
      if (fracDigits < 6) {
        frac = frac * 10 + uint64_t(s[i] - '0');
        fracDigits++;
      }
      digits = true;
    }
  }
  if (i != s.size() || !digits) return false;
  while (fracDigits < 6) {
    frac *= 10;
    fracDigits++;
  }
  micros = whole * 1000000 + frac;
  return true;
}

static bool ParseInt(const std::string& s, long long& v) {
  // Fifteen characters at most keep the value well inside a long long, so atoll cannot overflow.
  if (s.empty() || s.size() > 15) return false;
  size_t i = 0;
  if (s[0] == '-') i = 1;
  if (i >= s.size()) return false;
  for (size_t k = i; k < s.size(); k++)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
  v = std::atoll(s.c_str());
  return true;
}

// "12:30:15.25" gives 43200000000 + 1800000000 + 15250000 = 45015250000 microseconds since
// midnight. The seconds are read as text so that ParseSeconds can take the fraction.
static bool ParseClock(const std::string& s, uint64_t& micros) {
  int h, m;
  char sep1, sep2;
  std::istringstream in(s);
  std::string secs;
  if (!(in >> h >> sep1 >> m >> sep2 >> secs) || sep1 != ':' || sep2 != ':') return false;
  uint64_t sec;
  if (h < 0 || h > 23 || m < 0 || m > 59 || !ParseSeconds(secs, sec) || sec >= 60000000) return false;
  micros = uint64_t(h) * 3600000000ull + uint64_t(m) * 60000000ull + sec;
  return true;
}

// Tries the named keys, then f1 to f10, then a single character. Names are case-sensitive, and an
// extended key is a 0 followed by its scan code.
static bool KeyBytes(const std::string& name, std::vector<uint8_t>& keys) {
  static const std::map<std::string, std::vector<uint8_t>> Named = {
      {"enter", {13}},   {"esc", {27}},     {"backspace", {8}}, {"tab", {9}},      {"space", {32}},
      {"up", {0, 72}},   {"down", {0, 80}}, {"left", {0, 75}},  {"right", {0, 77}}, {"home", {0, 71}},
      {"end", {0, 79}},  {"pgup", {0, 73}}, {"pgdn", {0, 81}},  {"ins", {0, 82}},   {"del", {0, 83}},
      {"f11", {0, 133}}, {"f12", {0, 134}}};
  auto it = Named.find(name);
  if (it != Named.end()) {
    keys = it->second;
    return true;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    long long n;
    if (ParseInt(name.substr(1), n) && n >= 1 && n <= 10) {
      // The scan codes of f1 to f10 run on from 59 to 68, so 58 + n fits them; f11 and f12 lie
      // outside that run and stand in the table.
      keys = {0, uint8_t(58 + n)};
      return true;
    }
  }
  // A character the DOS keyboard could not give is no key, as in the window.
  std::string c = cp437::FromUtf8(name, true);
  // The length is tested after conversion, so a letter of two UTF-8 bytes still counts as one key.
  // Control bytes below 32 can be given only by name, such as enter.
  if (c.size() == 1 && uint8_t(c[0]) >= 32) {
    keys = {uint8_t(c[0])};
    return true;
  }
  return false;
}

static std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  std::string x;
  while (in >> x) w.push_back(x);
  return w;
}

bool Parse(const std::string& source, std::vector<Command>& out, std::string& error, int& errorLine) {
  out.clear();
  std::istringstream in(source);
  std::string raw;
  int lineNo = 0;
  bool first = true;
  auto fail = [&](const std::string& what) {
    error = what + ": " + raw;
    errorLine = lineNo;
    return false;
  };
  while (std::getline(in, raw)) {
    lineNo++;
    // Without this a script with CRLF line ends would leave a carriage return at the end of the
    // text for type.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t start = raw.find_first_not_of(" \t\v\f");
    if (start == std::string::npos || raw[start] == '#') continue;
    std::string line = raw.substr(start);
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;  // only white space of other kinds
    const std::string& cmd = w[0];
    // kind has no default value, so each branch must set it before the command is stored.
    Command c;
    c.line = lineNo;
    auto args = [&](size_t n) { return w.size() == n + 1; };
    if (cmd == "clock") {
      if (!first || !args(1) || !ParseClock(w[1], c.micros)) return fail("clock must be the first line, HH:MM:SS[.hh]");
      c.kind = Kind::Clock;
      out.push_back(c);
    } else if (cmd == "wait") {
      if (!args(1) || !ParseSeconds(w[1], c.micros)) return fail("wait takes seconds");
      c.kind = Kind::Wait;
      out.push_back(c);
    } else if (cmd == "key") {
      if (!args(1) || !KeyBytes(w[1], c.keys)) return fail("unknown key");
      c.kind = Kind::Key;
      out.push_back(c);
    } else if (cmd == "type") {
      // Takes the text from the line and not from the words, so that spaces inside and at the end
      // are typed too; only the first space is the separator.
      size_t p = line.find(' ');
      if (p == std::string::npos) return fail("type needs text");
      std::string text = cp437::FromUtf8(line.substr(p + 1), true);
      c.kind = Kind::Key;
      c.keys.assign(text.begin(), text.end());
      out.push_back(c);
    } else if (cmd == "move" || cmd == "click" || cmd == "rclick") {
      long long x, y;
      if (!args(2) || !ParseInt(w[1], x) || !ParseInt(w[2], y) || x < -10000 || x > 10000 || y < -10000 ||
          y > 10000)
        return fail(cmd + " takes X Y");
      c.kind = Kind::Move;
      c.x = int(x);
      c.y = int(y);
      out.push_back(c);
      if (cmd != "move") {
        int b = cmd == "click" ? 1 : 2;
        // These initialisers go by position, so they must follow the order of Command's members. A
        // click becomes move, wait, press, wait, release, wait; each wait is 50 ms, so the next
        // command is due 150 ms after the move and the program has time to poll between the steps.
        Command wait{Kind::Wait, lineNo, 50000, {}, 0, 0, 0, 0, {}};
        out.push_back(wait);
        out.push_back(Command{Kind::Press, lineNo, 0, {}, 0, 0, b, 0, {}});
        out.push_back(wait);
        out.push_back(Command{Kind::Release, lineNo, 0, {}, 0, 0, b, 0, {}});
        out.push_back(wait);
      }
    } else if (cmd == "press" || cmd == "release") {
      if (!args(1) || (w[1] != "left" && w[1] != "right")) return fail(cmd + " takes left or right");
      c.kind = cmd == "press" ? Kind::Press : Kind::Release;
      c.button = w[1] == "left" ? 1 : 2;
      out.push_back(c);
    } else if (cmd == "close") {
      if (!args(0)) return fail("close takes nothing");
      c.kind = Kind::Close;
      out.push_back(c);
    } else if (cmd == "memory") {
      if (!args(1) || !ParseInt(w[1], c.bytes) || c.bytes < 0) return fail("memory takes bytes");
      c.kind = Kind::Memory;
      out.push_back(c);
    } else if (cmd == "vram" || cmd == "palette" || cmd == "text" || cmd == "png" || cmd == "state" ||
               cmd == "sound") {
      if (!args(1)) return fail(cmd + " takes a file name");
      // The last arm turns whatever is left into Sound, so a new dump command must be added both
      // to the condition and to this chain, and to the runner's list of kinds allowed beside a
      // replay.
      c.kind = cmd == "vram"      ? Kind::Vram
               : cmd == "palette" ? Kind::Palette
               : cmd == "text"    ? Kind::Text
               : cmd == "png"     ? Kind::Png
               : cmd == "state"   ? Kind::State
                                  : Kind::Sound;
      c.text = w[1];
      out.push_back(c);
    } else {
      return fail("unknown command");
    }
    // Blank and comment lines skip this by continue, so a clock may still follow them.
    first = false;
  }
  return true;
}

}  // namespace script

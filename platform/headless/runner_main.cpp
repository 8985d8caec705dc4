// tiefgrab-headless SCRIPT [--record FILE]: runs the whole program on the
// headless backend in the current directory, input from the script, dumps
// on request. Exit code: the program's; 3 when the script ends first; 2
// for a line that cannot be parsed.
// tiefgrab-headless --replay FILE [SCRIPT]: plays a recorded run in virtual
// time instead, the script's dumps at their moments (it holds only waits
// and dumps); dumps it has not reached when the run ends are made then.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/replay.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"

// The program's own entry point, called by main once script, replay and handlers are set up. From
// then on the script acts only from inside the program's polls and waits.
int TiefgrabMain();

namespace {

std::vector<script::Command> Commands;
// Index of the first command not yet run. RunDue and DumpsAtTheEnd both advance it before they
// execute a command, so no command runs twice.
size_t Next = 0;
uint64_t NextAt = 0;  // virtual time at which Commands[Next] runs

// The file is closed whether or not the write succeeded, and a failing close counts as a failure
// too, since buffered data may reach the disk only then.
bool WriteFile(const std::string& path, const void* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// Does not return: a dump that cannot be written ends the whole run with exit code 2. As _Exit
// flushes no streams, stdout is flushed by hand first.
void Fail(const script::Command& c, const std::string& what) {
  std::fprintf(stderr, "tiefgrab-headless: line %d: %s\n", c.line, what.c_str());
  std::fflush(stdout);
  std::_Exit(2);
}

// Runs one command and tells whether it gave the program input. Dumps and the memory setting
// return false, so a wait that runs only these is not cut short by them.
bool Execute(const script::Command& c) {
  using script::Kind;
  switch (c.kind) {
    case Kind::Key:
      // ScriptKey does not ask for room in the key buffer as PushKey does, so a long typed text
      // arrives whole. An extended key goes in as two bytes, 0 and then its scan code.
      for (uint8_t k : c.keys) core::ScriptKey(k);
      return true;
    case Kind::Move: core::SetPointer(c.x, c.y); return true;
    // Only the named button's bit changes, so a script can hold the left button down while it
    // presses and releases the right one.
    case Kind::Press: core::SetButtons(core::PointerButtons | c.button); return true;
    case Kind::Release: core::SetButtons(core::PointerButtons & ~c.button); return true;
    case Kind::Close: core::CloseRequested = true; return true;
    case Kind::Memory: machine::SetMaxAvail(size_t(c.bytes)); return false;
    case Kind::Vram:
      if (!WriteFile(c.text, core::Vram, sizeof core::Vram)) Fail(c, "cannot write " + c.text);
      return false;
    case Kind::Palette:
      if (!WriteFile(c.text, core::Palette, sizeof core::Palette)) Fail(c, "cannot write " + c.text);
      return false;
    case Kind::Text:
      if (!WriteFile(c.text, core::TextCells, sizeof core::TextCells)) Fail(c, "cannot write " + c.text);
      return false;
    case Kind::Png: {
      int w, h;
      std::vector<uint8_t> rgb = headless::ScreenPicture(w, h);
      if (!headless::WritePng(c.text, rgb, w, h)) Fail(c, "cannot write " + c.text);
      return false;
    }
    case Kind::State: {
      std::string s;
      machine::WriteState(s);
      if (!WriteFile(c.text, s.data(), s.size())) Fail(c, "cannot write " + c.text);
      return false;
    }
    case Kind::Sound: {
      // A recorded or replayed run logs on the recording's clock.
      std::string s;
      // Each line holds milliseconds and hertz: a change to 440 Hz at 1234567 microseconds is
      // written as "1234 440", and silence has 0 hertz.
      if (replay::Active())
        for (const auto& [ms, hz] : replay::SpeakerLog()) s += std::to_string(ms) + " " + std::to_string(hz) + "\n";
      else
        for (const auto& e : headless::SpeakerLog())
          s += std::to_string(e.micros / 1000) + " " + std::to_string(e.hz) + "\n";
      if (!WriteFile(c.text, s.data(), s.size())) Fail(c, "cannot write " + c.text);
      return false;
    }
    // Wait and Clock do not get here: RunDue deals with both itself, DumpsAtTheEnd skips waits,
    // and main refuses a clock beside a replay.
    default: return false;
  }
}

// Runs every command whose time has come. A wait is added to the scheduled time and not to the
// present one, so late polls do not shift the script: with "wait 1", "key a", "wait 0.5", "key b"
// and a first poll at 1.2 s, a is pressed at that poll, while b stays due at 1.5 s.
bool RunDue() {
  bool injected = false;
  uint64_t now = headless::VirtualNow();
  while (Next < Commands.size() && NextAt <= now) {
    const script::Command& c = Commands[Next++];
    if (c.kind == script::Kind::Wait)
      NextAt += c.micros;
    else if (c.kind != script::Kind::Clock)
      injected |= Execute(c);
  }
  // A wait at the end of the script gives the program that long to finish, because NextAt then
  // still lies ahead. A replay may outlast its script, so it is not stopped here.
  if (Next >= Commands.size() && NextAt <= now && !replay::Playing()) {
    std::fflush(stdout);
    std::fprintf(stderr, "tiefgrab-headless: the script ended before the program\n");
    std::_Exit(3);
  }
  return injected;
}

// With a replay's script used up there is no further event, and UINT64_MAX lets WaitForInput go
// the full time asked.
uint64_t NextTime() { return replay::Playing() && Next >= Commands.size() ? UINT64_MAX : NextAt; }

// The run replayed has ended: the dumps the script has not reached.
void DumpsAtTheEnd(int) {
  // Runs as the exit hook, from backend::Shutdown. The remaining waits are skipped, so all these
  // dumps show the final state; one that fails ends the run with 2 in place of the program's own
  // code.
  while (Next < Commands.size()) {
    const script::Command& c = Commands[Next++];
    if (c.kind != script::Kind::Wait) Execute(c);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: tiefgrab-headless SCRIPT [--record FILE]\n"
               "       tiefgrab-headless --replay FILE [SCRIPT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* scriptFile = nullptr;
  std::string record, replayFile;
  if (args.size() >= 2 && args[0] == "--replay" && args.size() <= 3) {
    replayFile = args[1];
    if (args.size() == 3) scriptFile = argv[3];
  } else if (args.size() == 1 || (args.size() == 3 && args[1] == "--record")) {
    scriptFile = argv[1];
    if (args.size() == 3) record = args[2];
  } else {
    return Usage();
  }
  if (scriptFile) {
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tiefgrab-headless: cannot read %s\n", scriptFile);
      return 2;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string error;
    int errorLine = 0;
    if (!script::Parse(buffer.str(), Commands, error, errorLine)) {
      std::fprintf(stderr, "tiefgrab-headless: line %d: %s\n", errorLine, error.c_str());
      return 2;
    }
  }
  std::string error;
  if (!replayFile.empty()) {
    using script::Kind;
    // Input, memory and clock come from the recording, so a script that would change them is
    // refused before the program starts.
    for (const auto& c : Commands)
      if (c.kind != Kind::Wait && c.kind != Kind::Vram && c.kind != Kind::Palette && c.kind != Kind::Text &&
          c.kind != Kind::Png && c.kind != Kind::State && c.kind != Kind::Sound) {
        std::fprintf(stderr, "tiefgrab-headless: line %d: beside a replay a script only waits and dumps\n", c.line);
        return 2;
      }
    if (!replay::Load(replayFile, TIEFGRAB_VERSION, error)) {
      std::fprintf(stderr, "tiefgrab-headless: %s\n", error.c_str());
      return 2;
    }
    replay::WriteFilesOnReplay(true);
    headless::SetExitHook(DumpsAtTheEnd);
  } else if (!record.empty() && !replay::Record(record, TIEFGRAB_VERSION, error)) {
    std::fprintf(stderr, "tiefgrab-headless: %s\n", error.c_str());
    return 2;
  }
  // The parser accepts a clock only as the first command, so looking at that one is enough.
  if (!Commands.empty() && Commands[0].kind == script::Kind::Clock)
    headless::SetStartTimeOfDay(Commands[0].micros);
  // Both logs are kept only if the script dumps the sound somewhere, and this must be settled
  // before the program starts, or the first changes would be lost.
  bool wantsSound = false;
  for (const auto& c : Commands) wantsSound |= c.kind == script::Kind::Sound;
  headless::KeepSpeakerLog(wantsSound);
  replay::KeepSpeakerLog(wantsSound);
  headless::SetHandlers(RunDue, NextTime);
  // Comes back only if the program returns normally. One that ends through machine::Halt leaves by
  // _Exit there, after the exit hook.
  int code = TiefgrabMain();
  std::fflush(stdout);
  return code;
}

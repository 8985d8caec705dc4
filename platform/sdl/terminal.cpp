/*
 * Runs the game's input from stdin when there is no window. Enter sets the core's terminal flags
 * and switches a real terminal to unbuffered, silent input, ReadKeys feeds bytes to the core's key
 * buffer, and Restore puts the saved settings back.
 */
#include "platform/sdl/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/backend.h"
#include "platform/core.h"

namespace terminal {

// True only after the settings were saved and changed, so Restore does nothing for a pipe or on a
// second call.
static bool raw = false;
static termios saved;
static bool inputEnded = false;
static uint64_t lastEndKey = 0;

void Enter(const char* why) {
  std::fprintf(stderr,
               "tiefgrab: no window (%s): the game shows its notice here in the terminal and then ends, "
               "as it needs a screen and a mouse\n",
               why);
  core::TerminalOnly = true;
  core::MouseDriverPresent = false;
  if (isatty(0) && tcgetattr(0, &saved) == 0) {
    termios t = saved;
    t.c_lflag &= ~tcflag_t(ICANON | ECHO);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    raw = tcsetattr(0, TCSANOW, &t) == 0;
  }
}

// Waits, ended early by an end signal.
static void Sleep(int ms) {
  if (ms <= 0) return;
  pollfd p = {core::EndNowFd(), POLLIN, 0};
  poll(&p, 1, ms);
}

bool ReadKeys(int timeoutMs) {
  uint64_t now = backend::NowMicros();
  if (inputEnded) {
    // An Enter is made up only when the buffer is empty and 50000 us have passed: after one at
    // 1000000 the next comes from 1050000 on.
    if (core::Keys.empty() && now >= lastEndKey + 50000) {
      lastEndKey = now;
      core::PushKey(13);
      return true;
    }
    Sleep(timeoutMs);
    return false;
  }
  // A full key buffer takes nothing: the rest waits in stdin, as keys
  // beyond the BIOS's buffer were lost, and endless input costs nothing.
  size_t room = core::KeyRoom();
  if (!room) {
    Sleep(timeoutMs);
    return false;
  }
  pollfd p[2] = {{0, POLLIN, 0}, {core::EndNowFd(), POLLIN, 0}};
  // Waking only for the end signal leaves p[0].revents at zero and counts as no key.
  if (poll(p, 2, timeoutMs) <= 0 || !p[0].revents) return false;
  unsigned char buf[core::KeyBufferKeys];
  ssize_t n = read(0, buf, std::min(room, sizeof buf));
  if (n <= 0) {
    inputEnded = true;
    lastEndKey = backend::NowMicros();
    core::PushKey(13);
    return true;
  }
  for (ssize_t i = 0; i < n; i++) core::PushKey(buf[i] == '\n' ? 13 : buf[i]);
  return true;
}

void Restore() {
  if (raw) tcsetattr(0, TCSANOW, &saved);
  raw = false;
}

}  // namespace terminal

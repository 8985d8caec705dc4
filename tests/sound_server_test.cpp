// Asking the PulseAudio socket who serves it never holds the speaker up.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/sdl/pulse_server.h"

namespace {

double SecondsToAsk(const std::string& server) {
  setenv("PULSE_SERVER", server.c_str(), 1);
  auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(pulse_server::IsPipeWire()) << server;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace

TEST(SoundServer, NoServerIsNotPipeWireAndAnswersAtOnce) {
  std::string path = std::string(TIEFGRAB_TEST_TMP) + "/no-pulse-here";
  unlink(path.c_str());
  EXPECT_LT(SecondsToAsk("unix:" + path), 0.5);
}

TEST(SoundServer, AServerThatNeverAnswersIsGivenUpWithinTheDeadline) {
  // A socket that takes the connection and says nothing, as a stalled
  // server would.
  std::string path = std::string(TIEFGRAB_TEST_TMP) + "/silent-pulse";
  unlink(path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  double seconds = SecondsToAsk("unix:" + path);
  EXPECT_GE(seconds, 0.4);  // it did wait for an answer
  EXPECT_LT(seconds, 1.5);
  close(fd);
  unlink(path.c_str());
}

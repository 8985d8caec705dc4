// The slow machine's pace on a real one: an effect's steps keep their
// schedule when the machine holds one up, and start anew after a long
// computation of the program's own.
#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/headless/headless.h"
#include "platform/speaker.h"
#include "platform/timing.h"

namespace {

// Three steps of 20 ms of drawing each (a wipe's), with 30 ms passing
// after the first, and the time the three took.
uint64_t ThreeSteps(bool working) {
  core::EnsureStarted();
  core::WaitMicros(100000, false);  // whatever came before is done with
  uint64_t start = headless::VirtualNow();
  core::DrawingCost(20000);
  headless::PassTime(30000, working);
  core::DrawingCost(20000);
  core::DrawingCost(20000);
  return headless::VirtualNow() - start;
}

TEST(Pacing, AStepHeldUpIsMadeUpAndALongComputationIsNot) {
  EXPECT_EQ(ThreeSteps(false), 60000u) << "the machine held the program up";
  EXPECT_EQ(ThreeSteps(true), 90000u) << "the program computed";
}

// A blip of 1 ms of tone, after the machine held the
// program up for 5 ms on its way to it. The tone sounds at the schedule's
// moment and keeps its millisecond, instead of losing it to the hold-up.
TEST(Pacing, AToneHeldUpOnItsWayKeepsItsLength) {
  core::EnsureStarted();
  headless::KeepSpeakerLog(true);
  timing::Delay(10);
  uint64_t due = headless::VirtualNow();
  headless::PassTime(5000, false);
  speaker::Sound(1000);
  timing::Delay(1);
  speaker::NoSound();
  const auto& log = headless::SpeakerLog();
  ASSERT_GE(log.size(), 2u);
  const auto& on = log[log.size() - 2];
  const auto& off = log.back();
  EXPECT_EQ(on.hz, 1000u);
  EXPECT_EQ(on.micros, due) << "the tone at its moment on the schedule";
  EXPECT_EQ(off.hz, 0u);
  EXPECT_EQ(off.micros - on.micros, 1000u) << "the tone as long as the program held it";
  headless::KeepSpeakerLog(false);
}

}  // namespace

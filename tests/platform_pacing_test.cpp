// The slow machine's pace on a real one: an effect's steps keep their
// schedule when the machine holds one up, and start anew after a long
// computation of the program's own.
#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/headless/headless.h"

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

}  // namespace

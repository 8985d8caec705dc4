// The melody player: the note table, the strict tick, the hour wrap and
// the flow from one melody into the next.
#include <gtest/gtest.h>

#include "music/melody.h"
#include "platform/headless/headless.h"
#include "platform/speaker.h"

namespace {

void At(int minute, int second, int hundredths) {
  TimeOfDay = {0, uint16_t(minute), uint16_t(second), uint16_t(hundredths)};
}

unsigned LastTone() { return headless::SpeakerLog().empty() ? 0 : headless::SpeakerLog().back().hz; }

TEST(Melody, NoteTableLandmarks) {
  MelodyInit();
  struct Case {
    char c;
    int hz;
  };
  for (auto [c, hz] : {Case{':', 65}, Case{'F', 131}, Case{'R', 262}, Case{'[', 440}, Case{'^', 523},
                       Case{'j', 1047}, Case{'u', 1976}})
    EXPECT_EQ(NoteFrequency[c - ':'], hz) << c;
  for (int k = 1; k < 60; k++) EXPECT_GT(NoteFrequency[k], NoteFrequency[k - 1]);
}

TEST(Melody, TheMelodiesAsStored) {
  MelodyInit();
  EXPECT_EQ(Melodies[1].size(), 37u);
  EXPECT_EQ(Melodies[2].size(), 133u);
  EXPECT_EQ(Melodies[3], Melodies[2]);
  EXPECT_EQ(Melodies[4].size(), 143u);
  EXPECT_EQ(Melodies[1], "4y`b^3[4]3Y4TVR3O4Q3M4HJF3C4ECB3A4z3M");
  for (int i = 5; i <= 10; i++) EXPECT_TRUE(Melodies[i].empty());
  EXPECT_EQ(MelodyCount, 4);
}

TEST(Melody, AStepIsDueOnlyStrictlyAfterItsLength) {
  MelodyInit();
  MelodyOn = true;
  LastStepTime = 1000;
  NoteDivisor = 1;
  MelodyPos = 5;
  At(0, 11, 40);  // 1140
  MelodyTick();
  EXPECT_EQ(MelodyPos, 5);
  At(0, 11, 41);  // 1141
  MelodyTick();
  EXPECT_GT(MelodyPos, 5);
  EXPECT_EQ(LastStepTime, 1141);
}

TEST(Melody, TheHourWrapsSafely) {
  MelodyInit();
  MelodyOn = true;
  LastStepTime = 359990;
  NoteDivisor = 32;
  MelodyPos = 3;
  At(0, 0, 20);
  MelodyTick();
  EXPECT_EQ(LastStepTime, 20);  // wrapped to -10, then stepped (4 hundredths due)
  EXPECT_GT(MelodyPos, 3);
}

TEST(Melody, DetachedNotesAreCutShort) {
  MelodyInit();
  MelodyOn = true;
  Legato = false;
  NoteDivisor = 8;
  speaker::Sound(440);
  LastStepTime = 1000;
  At(0, 10, 15);  // 1015: 15 hundredths, not past the cut
  MelodyTick();
  EXPECT_EQ(LastTone(), 440u);
  At(0, 10, 16);
  MelodyTick();
  EXPECT_EQ(LastTone(), 0u);
}

TEST(Melody, MelodyOneFlowsIntoMelodyTwoInOneStep) {
  MelodyInit();
  MelodyOn = true;
  MelodyIndex = 1;
  MelodyPos = 37;  // the last character of melody 1 was consumed
  NoteDivisor = 4;
  LastStepTime = 0;
  At(1, 0, 0);
  MelodyTick();
  EXPECT_EQ(MelodyIndex, 2);
  EXPECT_EQ(MelodyPos, 2);  // the '4' and the 'H' in the same step
  EXPECT_EQ(NoteDivisor, 8);
  EXPECT_EQ(LastTone(), NoteFrequency['H' - ':']);
}

TEST(Melody, TheEndSwitchesTheMelodyOffAndRestartBeginsAgain) {
  MelodyInit();
  MelodyOn = true;
  MelodyIndex = 4;
  MelodyPos = 143;
  LastStepTime = 0;
  At(2, 0, 0);
  MelodyTick();
  EXPECT_FALSE(MelodyOn);
  EXPECT_EQ(LastTone(), 0u);
  EXPECT_EQ(LastStepTime, 12000);
  MelodyRestart();
  EXPECT_TRUE(MelodyOn);
  At(3, 0, 0);
  MelodyTick();
  EXPECT_EQ(MelodyIndex, 1);
  EXPECT_EQ(MelodyPos, 3);  // '4', 'y', '`'
  EXPECT_TRUE(Legato);
  EXPECT_EQ(LastTone(), NoteFrequency['`' - ':']);
  MelodyStop();
  EXPECT_FALSE(MelodyOn);
  EXPECT_EQ(LastTone(), 0u);
}

}  // namespace

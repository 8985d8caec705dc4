// The melody player: the note table, the strict tick, the hour wrap and
// the flow from one melody into the next.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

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

// The music ticked every hundredth from the start to its end: melody 1
// note for note from its notation (pitches from the note table), and the
// steps of all four melodies in all, with the moment the music ends.
TEST(Melody, TheFourMelodiesPlayThroughAsNotated) {
  MelodyInit();
  MelodyOn = true;
  headless::KeepSpeakerLog(true);
  struct Step {
    int tick;
    unsigned hz;
  };
  std::vector<Step> steps;
  for (int t = 0; t < 360000 && MelodyOn; t++) {
    At(t / 6000, t / 100 % 60, t % 100);
    int32_t before = LastStepTime;
    MelodyTick();
    if (LastStepTime != before) steps.push_back({t, LastTone()});
  }
  // Melody 1: "4y`b^3[4]3Y4TVR3O4Q3M4HJF3C4ECB3A4z3M"; an eighth (4) lasts
  // 17 hundredths, a quarter (3) 35, each one tick longer as a step is due
  // only strictly after its length.
  struct Note {
    unsigned hz;
    int length;
  };
  const Note melodyOne[] = {{587, 17}, {659, 17}, {523, 17}, {440, 35}, {494, 17}, {392, 35}, {294, 17}, {330, 17},
                            {262, 17}, {220, 35}, {247, 17}, {196, 35}, {147, 17}, {165, 17}, {131, 17}, {110, 35},
                            {123, 17}, {110, 17}, {104, 17}, {98, 35},  {0, 17},   {196, 35}};
  ASSERT_GT(steps.size(), 23u);
  EXPECT_EQ(steps[0].tick, 141);  // the first step: 140 hundredths after 0 with the start-up divisor 1
  for (size_t i = 0; i < std::size(melodyOne); i++) {
    EXPECT_EQ(steps[i].hz, melodyOne[i].hz) << "note " << i + 1;
    EXPECT_EQ(steps[i + 1].tick - steps[i].tick, melodyOne[i].length + 1) << "note " << i + 1;
  }
  // 22 + 88 + 88 + 100 sounding steps, then the step that ends the music.
  EXPECT_EQ(steps.size(), 298u + 1);
  EXPECT_EQ(steps.back().tick, 7522);
  EXPECT_EQ(steps.back().hz, 0u);
  EXPECT_FALSE(MelodyOn);
  for (const auto& s : steps) EXPECT_TRUE(s.hz == 0 || (s.hz >= 65 && s.hz <= 1976)) << s.hz;
  // Melody 4 ends with a half ("2R"); its length stays: switched on again
  // a fifth of a second after the end, the music starts anew 70 hundredths
  // after the end, not 17.
  EXPECT_EQ(NoteDivisor, 2);
  int end = steps.back().tick, firstAgain = -1;
  for (int t = end + 1; t < end + 200 && firstAgain < 0; t++) {
    if (t == end + 20) MelodyRestart();
    if (!MelodyOn) continue;
    At(t / 6000, t / 100 % 60, t % 100);
    MelodyTick();
    if (LastStepTime == t) firstAgain = t;
  }
  EXPECT_EQ(firstAgain, end + 71);
  EXPECT_EQ(LastTone(), 587u);  // melody 1's first note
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

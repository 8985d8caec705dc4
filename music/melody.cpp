/*
 * Plays melodies stored as strings, one step at a time, on the speaker. Each tick compares the
 * clock with the time of the last step and, when a step is due, moves a cursor through the current
 * string, applies prefix characters and starts a note or a rest. The cursor, note length and
 * legato flag are globals that carry over from tick to tick. MelodyInit must run first, since it
 * fills the frequency table and the melody slots.
 */
#include "music/melody.h"

#include <cmath>

#include "platform/speaker.h"

timing::DosTime TimeOfDay;
bool MelodyOn = true;
uint16_t NoteFrequency[60];
std::string Melodies[11];
int16_t MelodyCount = 4;
uint8_t MelodyIndex = 1, MelodyPos = 0, NoteDivisor = 1;
bool Legato = false;
int16_t StepLength = 140, CutLength = 124;
int32_t LastStepTime = 0;

static const char* const MelodyData[4] = {
    "4y`b^3[4]3Y4TVR3O4Q3M4HJF3C4ECB3A4z3M",
    "4HIJ3R4J3R4J2R4RzRTUVRT3V4Q3T2R3R4HIJ3R4J3R4JR2R3R4OMLOR3V4TRO2T3T4HIJ3R4J3R4J2R4RzRTUVRT3V4Q3T2R"
    "4RzRTVRT3V4RTRVRT3V4RTRVRT3V4Q3T2R3R",
    "4HIJ3R4J3R4J2R4RzRTUVRT3V4Q3T2R3R4HIJ3R4J3R4JR2R3R4OMLOR3V4TRO2T3T4HIJ3R4J3R4J2R4RzRTUVRT3V4Q3T2R"
    "4RzRTVRT3V4RTRVRT3V4RTRVRT3V4Q3T2R3R",
    "4yJKL3M4O3M4JKL3M4O3M4VRMOQRTVTRTMJKMOMJK3M4O3M4JKL3M4OMzMOP5Qz4Qz3Q4yOLH2M4zJKL3M4O3M4JKL3M4O3M4"
    "VRMOQRTVTRT2R4zMLM3R4O3R4OROMRV3Y4VRM3OR4V3T2R",
};

void MelodyInit() {
  for (int k = 58; k <= 117; k++) {
    // Each step is a semitone: ':' gives 65 Hz, and 'F', twelve steps on, gives 131.
    double f = 65.406391 * std::pow(1.0594631, k - 58);
    NoteFrequency[k - 58] = uint16_t(std::floor(f + 0.5));
  }
  LastStepTime = 0;
  NoteDivisor = 1;
  Legato = false;
  StepLength = 140;
  CutLength = 124;
  for (auto& m : Melodies) m.clear();
  // Slot 0 stays empty because melodies are counted from 1.
  for (int i = 0; i < 4; i++) Melodies[i + 1] = MelodyData[i];
  MelodyCount = 4;
  MelodyIndex = 1;
  MelodyPos = 0;
}

// MelodyPos is 1-based; 0, before the first step, reads as a rest.
static char Current() {
  const std::string& m = Melodies[MelodyIndex];
  return MelodyPos >= 1 && MelodyPos <= m.size() ? m[MelodyPos - 1] : 'z';
}

// Returns false when the music is over: the step ends there, and the
// length of melody 4's last step stays for a restart (nothing follows it
// to be read).
static bool Advance() {
  // The position is a uint8_t and must be able to count past the end, so a melody can hold at most
  // 254 characters.
  MelodyPos++;
  if (MelodyPos > Melodies[MelodyIndex].size()) {
    MelodyPos = 1;
    MelodyIndex++;
    if (MelodyIndex > MelodyCount) {
      MelodyOn = false;
      speaker::NoSound();
      MelodyIndex = uint8_t(MelodyCount);  // the current character stays a valid one
      return false;
    }
  }
  return true;
}

void MelodyTick() {
  int32_t now = TimeOfDay.Minute * 6000 + TimeOfDay.Second * 100 + TimeOfDay.Hundredths;
  // The clock value restarts every hour. With the last step at 359990 and now at 5, the last step
  // becomes -10, so 15 hundredths have passed.
  if (now < LastStepTime) LastStepTime -= 360000;
  // Silence before the next step separates the notes: at divisor 4 the sound is cut after 31
  // hundredths and the step ends after 35.
  if (!Legato && LastStepTime + CutLength / NoteDivisor < now) speaker::NoSound();
  if (LastStepTime + StepLength / NoteDivisor < now) {
    LastStepTime = now;
    if (!Advance()) return;
    char c = Current();
    // Prefixes take no time of their own and are accepted only in this order: digit, x, y. The
    // digit '3' gives divisor 4, which holds until the next digit.
    if (c >= '1' && c <= '6') {
      NoteDivisor = uint8_t(1 << (c - '1'));
      if (!Advance()) return;
      c = Current();
    }
    if (c == 'x') {
      Legato = false;
      if (!Advance()) return;
      c = Current();
    }
    if (c == 'y') {
      Legato = true;
      if (!Advance()) return;
      c = Current();
    }
    if (c == 'z') {
      speaker::NoSound();
    } else if (MelodyOn && c >= ':' && c <= 'u') {
      speaker::Sound(NoteFrequency[c - ':']);
    }
  }
}

void ReadClockAndTickMelody() {
  timing::GetTime(TimeOfDay);
  if (MelodyOn) MelodyTick();
}

// Position 0 makes the next step land on the first character.
void MelodyRestart() {
  MelodyOn = true;
  MelodyIndex = 1;
  MelodyPos = 0;
}

void MelodyStop() {
  MelodyOn = false;
  speaker::NoSound();
}

// The background music: melodies in a one-character notation, played by a
// clock-driven tick from every waiting loop.
#pragma once
#include <cstdint>
#include <string>

#include "platform/timing.h"

extern timing::DosTime TimeOfDay;
extern bool MelodyOn;
extern uint16_t NoteFrequency[60];  // for ':' (58) .. 'u' (117)
extern std::string Melodies[11];
extern int16_t MelodyCount;
extern uint8_t MelodyIndex, MelodyPos, NoteDivisor;
extern bool Legato;
extern int16_t StepLength, CutLength;
extern int32_t LastStepTime;

void MelodyInit();
void MelodyTick();
// The tail of every waiting loop's pass: GetTime into TimeOfDay, then the
// melody's tick while it is on.
void ReadClockAndTickMelody();
void MelodyRestart();
void MelodyStop();

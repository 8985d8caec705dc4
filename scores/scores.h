// End of game: the board review after a lost game, the eight highscore
// tables with their file KWB.Hai, and the highscore screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t HighscoreDigitShift = 100;
extern int32_t FinalScore;
extern uint8_t NewEntryPosition;
extern uint8_t ReviewCells[1000];

void DefaultHighscores();
void LoadHighscores();
// Writes KWB.Hai; returns 0 or the run-time error number.
int SaveHighscores();
void ParseHighscores(const std::vector<uint8_t>& data);
// Whether a file reads as a KWB.Hai: 96 lines, every score line a number
// as the game writes it.
bool HighscoreFileValid(const std::vector<uint8_t>& data);
std::vector<uint8_t> HighscoreFileBytes();

void ShowHighscores();
void ShowBoardReview();
void DrawReviewLayer();

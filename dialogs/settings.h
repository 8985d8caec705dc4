// The settings file KWB.DAT and the start-up state.
#pragma once
#include <cstdint>
#include <vector>

#include "game/state.h"

void LoadSettings();
// Writes KWB.DAT; returns 0 or the run-time error number.
int SaveSettings();
void InitStartupState();
// A key pair the options dialog can capture.
bool AcceptableLayerKey(KeyPair k);
// The settings from the bytes of a KWB.DAT (damaged files included).
void ParseSettings(const std::vector<uint8_t>& data);
// Whether a file reads as a KWB.DAT: six lines the reader takes as they
// stand, none of them replaced by a default.
bool SettingsFileValid(const std::vector<uint8_t>& data);
std::vector<uint8_t> SettingsFileBytes();

// The modal dialogs over the layer view: options, help and the quit
// confirmation, with the pause frame they share.
#pragma once
#include "game/state.h"

void OptionsDialog();
void DrawOptionValues();
void DrawOptionStates();
KeyPair CaptureLayerKey();
void OpenDialogPause();
void CloseDialogPause();
void PauseCompensation();

void HelpPages();
void WaitForFreshClick();

bool QuitConfirmation();

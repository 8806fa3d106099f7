#pragma once
// What the console gives the wait between cycles (system.cpp).
#include <windows.h>

// The console's input while the game's keys are read from it, else
// INVALID_HANDLE_VALUE: signalled when input records are waiting.
HANDLE terminalKeyboard();

#pragma once
// The game's screens and its three globals.
#include <array>
#include <cstdint>
#include <string>

// The six analytes of the menu, at indexes 1 to 6 (entry 0 stays unused).
extern std::array<std::string, 7> analyteNames;
// The score of the current run.
extern std::int16_t score;
// The best score since the program started.
extern std::int16_t highScore;

// Starts the layer, sets up the screen and cycles through the screens for ever.
[[noreturn]] void runProgram(int argc, char** argv);
// Opens the graphics screen, sets the game's fifteen colours, fills analyteNames.
void setUpDisplay();
// Back to an 80 x 25 console in colour 7; ends the process with status 0.
[[noreturn]] void quitProgram();

// The colour-cycling title; returns at the first key, which it drops.
void showTitleScreen();
// The analyte menu with its refusal and briefing screens; returns once
// analyte 6 is briefed and a key pressed.
void runAnalyteMenu();
// One run from the count-down to the key after "FINISH!", left in the buffer.
void runChromatogram();
// Busy-waits one second of the clock, reading no key.
void waitOneSecond();

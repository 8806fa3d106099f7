/*
 * Starts the layer, then the display, and repeats title, menu and run until quitProgram ends the
 * process; the scores and analyte names the screens share live here.
 */
#include "game/game.h"

#include "screen/display.h"
#include "screen/layer.h"
#include "screen/text.h"

std::array<std::string, 7> analyteNames;
std::int16_t score = 0;
std::int16_t highScore = 0;

void setUpDisplay() {
  setScreenMode(13);
  // Packs three bytes, i, 3i + 16 and 4i: entry 14 gets 0x0E3A38.
  for (int i = 1; i <= 14; ++i) setPaletteEntry(i, i * 65536 + (3 * i + 16) * 256 + 4 * i);
  setPaletteEntry(15, 0x383838);
  analyteNames = {"", "BLACK MARKER", "ALIZARIN", "QUINACRIDONE", "GAMBOGE", "INDIGO DYE", "CHLOROPHYLL"};
}

void quitProgram() {
  setScreenMode(0);
  setConsoleSize(80, 25);
  // No graphics screen is open any more: this colours the console.
  setTextColor(7);
  endProgram(0);
}

void runProgram(int argc, char** argv) {
  startUpLayer(argc, argv);
  setUpDisplay();
  for (;;) {
    showTitleScreen();
    runAnalyteMenu();
    runChromatogram();
  }
}

/*
 * Shows the menu until a key chooses an analyte, then a refusal or, for analyte 6, the briefing.
 * Both steps poll readKey, whose empty string means that no key waits. A refusal leads back to the
 * menu; the briefing returns to the caller.
 */
#include <cstdint>

#include "game/game.h"
#include "screen/input.h"
#include "screen/text.h"

namespace {

// Draws the menu and returns the accepted key, "1" to "6"; Esc quits.
KeyString chooseAnalyte() {
  clearScreen();
  printCentered(6, "THIS IS A POWERFUL AND ACCURATE");
  printCentered(7, "CHROMATOGRAPHY SIMULATION.");
  printCentered(8, "CHOOSE FROM SEVERAL DIFFERENT");
  printCentered(9, "ANALYTES AND 'GO GET THAT PIGMENT'");
  printCentered(10, "PRESS RELEVANT NUMBER.");
  printCentered(19, "(PRESS ESC TO QUIT)");
  for (std::int16_t p = 1; p <= 6; ++p) {
    // Analyte 1 takes colour 6 and row 12, analyte 6 colour 11 and row 17.
    setTextColor(p + 5);
    locateCursor(p + 11, 13);
    printNumber(p, false);
    printString(analyteNames[p], true);
  }
  for (;;) {
    KeyString k = readKey();
    // The string range test admits exactly the one-byte strings "1" to "6".
    if (compareStrings(k, "1") >= 0 && compareStrings(k, "6") <= 0) return k;
    if (compareStrings(k, "\x1b") == 0) quitProgram();
  }
}

}  // namespace

void runAnalyteMenu() {
  for (;;) {
    KeyString chosen = chooseAnalyte();
    bool playable = compareStrings(chosen, "6") == 0;
    clearScreen();
    setTextColor(15);
    printCentered(10, playable ? "YOU HAVE THE SKILL AND EQUIPMENT FOR" : "YOU DO NOT YET HAVE THE SKILL TO USE");
    setTextColor(7);
    // The key's character code less 48 is the index: "3" has code 51 and picks entry 3.
    printCentered(11, analyteNames[charCodeAt(chosen, 1) - 48]);
    setTextColor(15);
    if (playable) {
      printCentered(13, "DURING THE GAME, PRESS 'P' TO PAUSE");
      printCentered(14, "OR ESC TO QUIT.");
      setTextColor(14);
      printCentered(16, "PRESS ANY KEY TO START");
    }
    while (readKey().empty()) {
    }
    // The run sets no text colour itself, so its text keeps this 15 rather than the briefing's 14.
    setTextColor(15);
    if (playable) return;
  }
}

#include <cstdint>
#include <string_view>

#include "game/game.h"
#include "screen/input.h"
#include "screen/text.h"

namespace {

constexpr std::string_view titleText = "ULTIMATE PAPER PIGMENT SEPARATION";
constexpr std::string_view creditLine = "A CHROMATOGRAPHY GAME";
// How often the title's colours move on, in seconds.
constexpr float shiftInterval = 0.025f;

}  // namespace

void showTitleScreen() {
  std::int16_t colorStart = 1;
  float lastShiftTime = 0.0f;
  for (;;) {
    if (!readKey().empty()) return;
    std::int16_t letterColor = colorStart;
    for (std::int16_t p = 1; p <= 33; ++p) {
      locateCursor(12, p + 3);
      setTextColor(letterColor);
      printString(substring(titleText, p, 1), true);
      if (--letterColor == 0) letterColor = 14;
    }
    // The sum is formed in double from the two floats.
    if (clockSeconds() >= static_cast<double>(lastShiftTime) + static_cast<double>(shiftInterval)) {
      if (++colorStart == 15) colorStart = 1;
      lastShiftTime = static_cast<float>(clockSeconds());
    }
    // Drawn in the colour of the last letter.
    printCentered(14, "PRESS ANY KEY TO START");
    setTextColor(15);
    printCentered(25, creditLine);
  }
}

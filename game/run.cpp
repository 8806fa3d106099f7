#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "game/game.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/text.h"

// Stored times, angles and delays are floats; the arithmetic on them is done
// in long double (the 64-bit mantissa of x86 extended precision), rounding
// to nearest under the mode the layer's start-up set.

namespace {

constexpr double twoPi = 6.283185307179586;

float storedClock() { return static_cast<float>(clockSeconds()); }

// Into the game's 16-bit integers: values past the range stay at its ends
// (NaN, from an infinite clock, as 0), so no clock value is undefined.
std::int16_t saturatedInt16(long double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int16_t>(std::clamp(value, -32768.0L, 32767.0L));
}

void countDown(std::int16_t row, const char* text) {
  printCentered(row, text);
  waitOneSecond();
  clearScreen();
}

void printScores() {
  locateCursor(1, 1);
  printString("SCORE", false);
  printNumber(score, true);
  printString("HIGH ", false);
  printNumber(highScore, true);
}

void printClockLine(std::int16_t elapsedSeconds) {
  std::int16_t minutes = static_cast<std::int16_t>(elapsedSeconds / 60);
  std::int16_t seconds = static_cast<std::int16_t>(elapsedSeconds % 60);
  int leadingZero = seconds < 10 ? 1 : 0;
  std::string line = concat("TIME", trimRight(numberToText(minutes)));
  line = concat(line, ":");
  line = concat(line, repeatChar(leadingZero, "0"));
  line = concat(line, trimLeft(numberToText(seconds)));
  locateCursor(25, 1);
  printString(line, false);
}

struct RunClock {
  float runStart;
  float pausedTotal;
};

// Waits arcDelay seconds from now, watching P and Esc and keeping the clock
// line up to date.
void waitAfterArc(RunClock& run, float arcDelay) {
  float waitReference = storedClock();
  for (;;) {
    KeyString k = toUpperAscii(readKey());
    if (compareStrings(k, "P") == 0) {
      locateCursor(24, 1);
      printString("PAUSED", false);
      // The start of the pause replaces the wait reference.
      waitReference = storedClock();
      while (compareStrings(toUpperAscii(readKey()), "P") != 0) {
      }
      run.pausedTotal = static_cast<float>(static_cast<long double>(clockSeconds()) + run.pausedTotal -
                                           waitReference);
      locateCursor(24, 1);
      printString(blanks(6), false);
    } else if (compareStrings(k, "\x1b") == 0) {
      quitProgram();
    }
    long double elapsed =
        std::floor(static_cast<long double>(clockSeconds()) - run.runStart - run.pausedTotal);
    // runStart may be rounded above the reading it was taken from; a
    // negative time would lengthen the line and leave a stray character.
    // Past 32767 s (a run at an uptime whose floats step by hours) the line
    // stays at 546:07.
    std::int16_t elapsedSeconds = std::max<std::int16_t>(saturatedInt16(elapsed), 0);
    printClockLine(elapsedSeconds);
    if (static_cast<long double>(clockSeconds()) >= static_cast<long double>(waitReference) + arcDelay) return;
  }
}

}  // namespace

void waitOneSecond() {
  float t = storedClock();
  while (static_cast<long double>(clockSeconds()) < static_cast<long double>(t) + 1.0L) {
  }
}

void runChromatogram() {
  seedRandom(clockSeconds());
  clearScreen();
  countDown(13, "READY...");
  countDown(13, "SET...");
  countDown(13, "GO!");

  drawEllipseArc(160.0f, 100.0f, 120.0f, 15, 0.0f, 0.0f, fullCircleEnd);
  floodFill(160.0f, 100.0f, 15);

  RunClock run{storedClock(), 0.0f};
  score = 0;
  std::int16_t radius = 0;
  for (std::int16_t band = 1; band <= 14; ++band) {
    std::int16_t arcCount = saturatedInt16(std::floor(nextRandom() * 11));
    for (int arc = 0; arc <= arcCount; ++arc) {
      auto startAngle = static_cast<float>(static_cast<long double>(nextRandom()) * twoPi);
      auto endAngle = static_cast<float>(static_cast<long double>(nextRandom()) * twoPi);
      drawEllipseArc(160.0f, 100.0f, radius, band, 0.0f, startAngle, endAngle);
      ++radius;
      auto arcDelay = static_cast<float>(static_cast<long double>(nextRandom()) * 10.0L);
      long double sum = static_cast<long double>(score) +
                        std::fabs(static_cast<long double>(endAngle) - startAngle) * 100 + 10 - arcDelay;
      // Halves go to the even neighbour; past 32767 the score stays there
      // rather than wrapping to a negative number.
      score = saturatedInt16(std::nearbyint(sum));
      printScores();
      waitAfterArc(run, arcDelay);
    }
  }

  printCentered(23, "FINISH!");
  if (score > highScore) {
    printCentered(24, "NEW HIGH SCORE!");
    highScore = score;
  }
  waitForKey();
}

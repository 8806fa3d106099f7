// The run's arithmetic in extended precision, whatever the system set
// (Windows starts the x87 unit at 53 bits), and whole runs played in-process
// at several uptimes ending with the same scores and pictures on every
// system built for.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "game/game.h"
#include "screen/display.h"
#include "screen/input.h"
#include "screen/layer.h"
#include "screen/platform.h"
#include "screen/platform/headless/headless.h"
#include "screen/screen_state.h"

namespace {

// FNV-1a over the frame and the palette.
std::uint64_t pictureHash() {
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&](std::uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (std::uint8_t pixel : graphicsScreen->frame) add(pixel);
  for (const Rgb& color : graphicsScreen->palette) {
    add(color.red);
    add(color.green);
    add(color.blue);
  }
  return hash;
}

char programName[] = "runArithmeticTest";
char* arguments[] = {programName, nullptr};

#if defined(__x86_64__) || defined(__i386__)
// The x87 control word: precision in bits 8-9, rounding in bits 10-11.
unsigned short x87Control() {
  unsigned short control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

void setX87Control(unsigned mask, unsigned bits) {
  unsigned short control = static_cast<unsigned short>((x87Control() & ~mask) | bits);
  asm volatile("fldcw %0" : : "m"(control));
}

TEST(RunArithmetic, StartUpGivesLongDoubleItsFullMantissa) {
  ASSERT_EQ(LDBL_MANT_DIG, 64);
  // 0x0200: 53 bits, as Windows starts a program.
  setX87Control(0x0300, 0x0200);
  startUpLayer(1, arguments);
  volatile long double one = 1.0L;
  volatile long double tiny = std::ldexp(1.0L, -60);
  EXPECT_NE(one + tiny, one) << "rounded to 53 bits";
  // Half a unit in the last place rounds to the even neighbour.
  volatile long double half = std::ldexp(1.0L, -64);
  EXPECT_EQ(one + half, one);
  EXPECT_EQ((one + 2 * half) + half, one + 4 * half);
}

TEST(StartUp, SetsTheX87UnitToA64BitMantissaAndRoundingToNearest) {
  // Start from what another system's runtime may leave: double precision, rounding up.
  setX87Control(0x0F00, 0x0200 | 0x0800);
  startUpLayer(1, arguments);
  EXPECT_EQ(x87Control() & 0x0F00u, 0x0300u);
  // 1 + 2^-63 survives only with a 64-bit mantissa.
  volatile long double one = 1.0L;
  volatile long double tiny = 0x1p-63L;
  EXPECT_NE(one + tiny, one);
}
#endif

TEST(RunArithmetic, RunsEndWithTheSameScoresAndPictures) {
  struct Case {
    double uptime;
    std::int16_t score;
    std::uint64_t hash;
  };
  // Uptimes of an hour, ten days (times stored in steps of 1/16 s) and a
  // fraction of a tick that rounds differently in 53 bits.
  const Case cases[] = {
      {3600.0, 22463, 17647376260068824640ull},
      {864000.0, 18713, 17504259820168673444ull},
      {12345.678901, 19181, 575873898458269537ull},
  };
  for (const Case& c : cases) {
    resetHeadless();
    headless.clock = c.uptime;
    headless.tick = 0.001;
    // Keys that the run ignores; the finish takes one as its key.
    headless.pollHook = [] { pushKey('x'); };
    resetKeyBuffer();
    setRandomState(327680);
    startUpLayer(1, arguments);
    highScore = 0;
    setUpDisplay();
    runChromatogram();
    EXPECT_EQ(score, c.score) << c.uptime;
    EXPECT_EQ(pictureHash(), c.hash) << c.uptime;
    setScreenMode(0);
  }
  resetHeadless();
}

}  // namespace

/*
 * Pins down the string helpers, the key buffer, the clock and the random numbers with exact
 * values. The headless platform makes this possible: its clock moves by set steps instead of real
 * time, and its pollHook lets a test push keys while readKey or waitForKey is running. Buffer,
 * clock, options and random state are global, so the tests set what they depend on first.
 */
#include "screen/input.h"

#include <gtest/gtest.h>

#include <bit>
#include <utility>
#include <vector>

#include "screen/platform/headless/headless.h"
#include "screen/key_codes.h"
#include "screen/options.h"
#include "screen/platform.h"

namespace {

// Takes zeros and bytes above 127 as numbers; a string built from a literal would end at the first
// zero.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

struct Comparison {
  std::string a, b;
  int expected;
};

TEST(CompareStrings, OrdersBytesUnsignedAndShorterFirst) {
  // The first differing byte decides before length does, so {0, 72} sorts before "1". Byte 200
  // must sort after "6", which a comparison of signed characters would turn round.
  const Comparison cases[] = {
      {"", "1", -1},         {"5", "1", 1},          {"5", "6", -1},         {"6", "6", 0},
      {"60", "6", 1},        {bytes({0, 72}), "1", -1}, {bytes({200}), "6", 1}, {"", "", 0},
      {"1", "", 1},          {"6", "60", -1},        {bytes({27}), "1", -1}, {"7", "6", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareStrings(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

TEST(ToUpperAscii, FoldsOnlyAsciiLetters) {
  // '{' and '`' are the neighbours of 'z' and 'a', so they catch a range that is one too wide.
  const std::pair<std::string, std::string> cases[] = {
      {"p", "P"},
      {"", ""},
      {"aZz{`", "AZZ{`"},
      {bytes({0, 107}), bytes({0, 75})},  // the close key reads as Left
      {bytes({130}), bytes({130})},
      {bytes({0, 'p'}), bytes({0, 'P'})},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(toUpperAscii(in), out);
}

TEST(CharCodeAt, ReadsOneBasedPositionsAndZeroOutside) {
  EXPECT_EQ(charCodeAt("6", 1), 54);
  EXPECT_EQ(charCodeAt("", 1), 0);
  EXPECT_EQ(charCodeAt("AB", 2), 66);
  EXPECT_EQ(charCodeAt("AB", 3), 0);
  EXPECT_EQ(charCodeAt("AB", 0), 0);
  // Must not come out as -1, as it would through a signed char.
  EXPECT_EQ(charCodeAt(bytes({255}), 1), 255);
}

class KeyBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetKeyBuffer();
    resetHeadless();
    headless.clock = 1000.0;
  }
  // The headless state is global, so what one test sets must not reach the next.
  void TearDown() override { resetHeadless(); }
};

TEST_F(KeyBufferTest, EmptyBufferReadsEmpty) { EXPECT_EQ(readKey(), ""); }

TEST_F(KeyBufferTest, EntriesBecomeKeyStrings) {
  pushKey('p');
  pushKey(27);
  // An extended key reads as two characters, a zero and then its code.
  pushKey(extendedKey(72));
  pushKey(closeKey);
  pushKey(0);
  pushKey('6');
  EXPECT_EQ(readKey(), "p");
  EXPECT_EQ(readKey(), bytes({27}));
  EXPECT_EQ(readKey(), bytes({0, 72}));
  EXPECT_EQ(readKey(), bytes({0, 107}));
  EXPECT_EQ(readKey(), "");  // a code-0 character is used up but reads empty
  EXPECT_EQ(readKey(), "6");
  EXPECT_EQ(readKey(), "");
}

TEST_F(KeyBufferTest, SixteenthKeyDropsTheOldest) {
  // The buffer holds fifteen keys: of 'a' to 'p', 'a' is lost and 'b' to 'p' remain.
  for (int i = 0; i < 16; ++i) pushKey('a' + i);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(readKey(), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(readKey(), "");
}

TEST_F(KeyBufferTest, KeyAfterLastReadEndsWaitAtOnceAndStaysWaiting) {
  // waitForKey looks for keys that came after the last readKey, so this read sets the mark that
  // 'x' then passes.
  readKey();
  pushKey('x');
  double before = headless.clock;
  waitForKey();
  EXPECT_LT(headless.clock - before, 0.05);  // no sleep taken
  EXPECT_EQ(readKey(), "x");
}

TEST_F(KeyBufferTest, WaitingEntriesSeenByReadKeyDoNotEndTheWait) {
  pushKey('a');
  // Still in the buffer when 'a' is read, so it counts as seen and the wait goes on until 'c'
  // comes at the fifth poll.
  pushKey('b');
  EXPECT_EQ(readKey(), "a");
  int polls = 0;
  headless.pollHook = [&] {
    if (++polls == 5) pushKey('c');
  };
  waitForKey();
  EXPECT_EQ(polls, 5);
  EXPECT_NEAR(headless.clock - 1000.0, 4 * 0.05, 0.01);  // four 50 ms sleeps
  headless.pollHook = {};
  EXPECT_EQ(readKey(), "b");
  EXPECT_EQ(readKey(), "c");
}

TEST_F(KeyBufferTest, PollHookRunsAfterTheClockAdvancesAndBeforeTheRead) {
  double seen = 0;
  headless.pollHook = [&] {
    seen = headless.clock;
    pushKey('k');
  };
  EXPECT_EQ(readKey(), "k");
  // One tick of 0.0001 past the 1000.0 from SetUp, so the clock had already moved when the hook
  // ran.
  EXPECT_DOUBLE_EQ(seen, 1000.0001);
}

// The headless platform has no thread to wake readKey: with --power-save it
// still never waits, so a replay reads the same keys at the same clock.
TEST_F(KeyBufferTest, PowerSaveChangesNothingWithoutADisplayThread) {
  // Resets everything first, so both runs start alike and can differ only through the option.
  auto play = [] {
    resetKeyBuffer();
    resetHeadless();
    headless.clock = 1000.0;
    int polls = 0;
    headless.pollHook = [&] {
      // Every third poll brings a key: 'b' at the third, 'c' at the sixth.
      if (++polls % 3 == 0) pushKey('a' + polls / 3);
    };
    std::vector<std::pair<KeyString, double>> seen;
    for (int i = 0; i < 12; ++i) seen.emplace_back(readKey(), clockSeconds());
    waitForKey();
    seen.emplace_back(readKey(), clockSeconds());
    return seen;
  };
  auto normal = play();
  layerOptions.powerSave = true;
  auto resting = play();
  // The option is global and must be off again for later tests.
  layerOptions.powerSave = false;
  EXPECT_EQ(resting, normal);
}

TEST(Clock, HeadlessClockStepsBeforeReturning) {
  headless.clock = 3600.0;
  // A quarter is exact in binary, so the sums can be compared with ==.
  headless.tick = 0.25;
  EXPECT_EQ(clockSeconds(), 3600.25);
  EXPECT_EQ(clockSeconds(), 3600.5);
  // This test has no fixture to restore the tick for it.
  headless.tick = 0.0001;
}

TEST(Random, WorkedExample) {
  setRandomState(327680);
  EXPECT_EQ(nextRandom(), 11837123.0 / 16777216.0);
  setRandomState(327680);
  seedRandom(1000.0);
  // The upper half of 1000.0 is 0x408F4000, and 0x408F ^ 0x4000 = 0x008F. Placed above the low
  // byte 0x00 of 327680 (0x50000), it gives 0x8F00 = 36608.
  EXPECT_EQ(randomState(), 36608u);
  // The value is the new state divided by 2^24: 12448195 / 16777216.
  EXPECT_EQ(nextRandom(), 0.7419702410697937);
  EXPECT_EQ(randomState(), 12448195u);
  EXPECT_EQ(nextRandom(), 0.4710308313369751);
  EXPECT_EQ(randomState(), 7902586u);
  EXPECT_EQ(nextRandom(), 0.6260731816291809);
  EXPECT_EQ(randomState(), 10503765u);
}

TEST(Random, SeedReplacesBits8To23AndKeepsTheLowByte) {
  // 0xABCD is replaced by the seed, while the low byte 0xEF must survive it.
  setRandomState(0xABCDEF);
  // hi = 0x12345678: (0x1234 ^ 0x5678) = 0x444C
  seedRandom(std::bit_cast<double>(std::uint64_t{0x12345678'9ABCDEF0}));
  EXPECT_EQ(randomState(), 0x444CEFu);
  // Only the upper 32 bits count: the low half of the double is ignored.
  seedRandom(std::bit_cast<double>(std::uint64_t{0x12345678'00000000}));
  EXPECT_EQ(randomState(), 0x444CEFu);
}

TEST(Random, ValuesStayBelowOne) {
  setRandomState(0);
  for (int i = 0; i < 1 << 16; ++i) {
    double r = nextRandom();
    // ASSERT stops at the first bad value instead of reporting up to 65536 of them.
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

}  // namespace

// The beeper on real SDL audio drivers, driven directly, the test's thread
// standing in for the display thread: SDL's dummy and disk drivers, no sound
// server and no card, and a private PulseAudio stopped with SIGSTOP. Each test
// runs in a process of its own, as the beeper keeps its device for the
// process's life.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "screen/platform.h"
#include "screen/platform/desktop/sdl_beep.h"
#include "tests/no_new_threads.h"
#include "tests/private_pulse.h"
#include "tests/wait_for.h"

// SDL connects to the session bus as a subsystem starts, and libdbus keeps a
// buffer past shutdown.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// libpulse hands its buffers between threads with atomics that ThreadSanitizer
// cannot see: the library is not built with it.
extern "C" const char* __tsan_default_suppressions() { return "race:libpulsecommon\nrace:libpulse.so\n"; }

namespace {

using namespace std::chrono_literals;

// Every BEL so far has been sounded or dropped.
bool settled() {
  BeeperCounts c = beeperCounts();
  return !c.insideSdl && c.sounded + c.dropped == c.bels;
}

// BELs every 20 ms until one more than before has sounded.
bool belUntilSounded(std::uint64_t sounded) {
  return waitFor([&] {
    platformBeep();
    std::this_thread::sleep_for(15ms);
    return beeperCounts().sounded >= sounded;
  });
}

// BELs every 50 ms for the given time.
void belsFor(std::chrono::milliseconds span) {
  auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    platformBeep();
    std::this_thread::sleep_for(50ms);
  }
}

// In the build tree: one left behind by a test that was killed harms nothing.
std::string scratchDirectory() {
  std::string pattern = PIGMENT_BINARY_DIR "/tests/beep-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

class Beeper : public ::testing::Test {
 protected:
  void SetUp() override {
    if (beeperCounts().bels != 0) GTEST_SKIP() << "the beeper has been used in this process; ctest gives each test its own";
    directory = scratchDirectory();
    ASSERT_FALSE(directory.empty());
    // No sound server but the test's own, and none of the user's settings.
    setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
    setenv("XDG_CONFIG_HOME", directory.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + directory + "/no-server").c_str(), 1);
  }

  void TearDown() override {
    shutBeeper();
    stopPrivatePulse(pulse);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  // The window opens: the events come up for audio as video would bring them.
  void openWindow() { openBeeper(); }

  void startPulse() {
    ASSERT_TRUE(startPrivatePulse(pulse)) << pulse.failure;
    usePrivatePulse(pulse);
  }

  std::string directory;
  PrivatePulse pulse;
};

TEST_F(Beeper, DummyDriverSoundsBeepAfterBeepAndKeepsAudioUpAtClose) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  openWindow();
  ASSERT_TRUE(belUntilSounded(1));
  // A BEL after the first beep has ended sounds too.
  ASSERT_TRUE(belUntilSounded(2));
  ASSERT_TRUE(waitFor(settled));
  BeeperCounts c = beeperCounts();
  EXPECT_EQ(c.opensTried, 1u);
  EXPECT_TRUE(c.audioUp);

  shutBeeper();
  // SDL_Quit would close the device on this thread.
  EXPECT_FALSE(beeperLetsSdlQuit());
  // With no window a BEL is dropped at once.
  platformBeep();
  EXPECT_EQ(beeperCounts().dropped, c.dropped + 1);
  EXPECT_EQ(beeperCounts().bels, c.bels + 1);
}

// With no thread to be had there is no sound, and the window goes on; the
// next window to open starts the beeper.
TEST_F(Beeper, NoThreadForTheBeeperDropsTheBelsAndTheNextWindowTriesAgain) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    NoNewThreads none;
    openWindow();
  }
  platformBeep();
  platformBeep();
  BeeperCounts c = beeperCounts();
  EXPECT_EQ(c.dropped, 2u);
  EXPECT_EQ(c.opensTried, 0u);
  shutBeeper();
  EXPECT_TRUE(beeperLetsSdlQuit());
  openWindow();
  EXPECT_TRUE(belUntilSounded(1));
}

// A 16-bit mono recording: where the first beep starts, how long it sounds
// and its pitch from its sign changes.
struct Beep {
  std::size_t start = 0, length = 0;
  double hertz = 0;
};

Beep firstBeep(const std::vector<std::int16_t>& samples, int rate) {
  Beep beep;
  while (beep.start < samples.size() && samples[beep.start] == 0) ++beep.start;
  std::size_t changes = 0;
  for (std::size_t i = beep.start; i < samples.size() && samples[i] != 0; ++i) {
    ++beep.length;
    if (i > beep.start && (samples[i] > 0) != (samples[i - 1] > 0)) ++changes;
  }
  beep.hertz = beep.length ? static_cast<double>(changes) / 2.0 / (static_cast<double>(beep.length) / rate) : 0;
  return beep;
}

std::vector<std::int16_t> readSamples(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST_F(Beeper, DiskDriverRecordsOneBeepOf250MsAt1000Hz) {
  std::string recording = directory + "/beep.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  openWindow();
  ASSERT_TRUE(belUntilSounded(1));
  constexpr int rate = 44100;
  Beep beep;
  // Until silence follows the beep in the recording.
  ASSERT_TRUE(waitFor([&] {
    std::vector<std::int16_t> samples = readSamples(recording);
    beep = firstBeep(samples, rate);
    return beep.start + beep.length + 2048 < samples.size();
  })) << "the beep did not reach " << recording;
  EXPECT_EQ(beep.length, rate / 4u);
  EXPECT_NEAR(beep.hertz, 1000, 10);
}

// The disk driver at one 1024-sample buffer per 5 s: a beep takes minutes.
TEST_F(Beeper, SlowDeviceSoundsOneBeepAndDropsTheOthersAcrossWindows) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (directory + "/slow.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "5000", 1);
  openWindow();
  ASSERT_TRUE(belUntilSounded(1));
  belsFor(1s);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(beeperCounts().sounded, 1u);

  // Closed and opened again, the window finds the same device: no second one.
  shutBeeper();
  EXPECT_FALSE(beeperLetsSdlQuit()) << "SDL_Quit would wait out the driver's 5 s";
  openWindow();
  belsFor(500ms);
  ASSERT_TRUE(waitFor(settled));
  BeeperCounts c = beeperCounts();
  EXPECT_EQ(c.sounded, 1u);
  EXPECT_EQ(c.opensTried, 1u);
  EXPECT_GT(c.dropped, 10u);
}

// ALSA with an empty configuration has no device, as on a machine with no card.
TEST_F(Beeper, NoServerNoCardDropsTheBeepAndWaitsBeforeTryingAgain) {
  unsetenv("SDL_AUDIODRIVER");
  std::string emptyConfiguration = directory + "/asound.conf";
  std::ofstream(emptyConfiguration).close();
  setenv("ALSA_CONFIG_PATH", emptyConfiguration.c_str(), 1);
  openWindow();
  platformBeep();
  ASSERT_TRUE(waitFor(settled));
  BeeperCounts c = beeperCounts();
  EXPECT_EQ(c.sounded, 0u);
  EXPECT_EQ(c.dropped, 1u);
  EXPECT_EQ(c.opensFailed, 1u);
  EXPECT_FALSE(c.audioUp) << "a failed open leaves audio down";

  // BELs right after a failure do not try again.
  belsFor(300ms);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(beeperCounts().opensTried, 1u);
  EXPECT_EQ(beeperCounts().sounded, 0u);
  shutBeeper();
  EXPECT_TRUE(beeperLetsSdlQuit());
}

TEST_F(Beeper, ServerStoppedWhilePlayingDropsBeepsAndPlaysAgainWhenItResumes) {
  startPulse();
  openWindow();
  ASSERT_TRUE(belUntilSounded(1));
  stallPrivatePulse(pulse);
  // Past the time after which a beep that never ends counts as stalled.
  belsFor(4s);
  ASSERT_TRUE(waitFor(settled)) << "a BEL waited on the stopped server";
  EXPECT_EQ(beeperCounts().sounded, 1u);

  shutBeeper();
  EXPECT_FALSE(beeperLetsSdlQuit()) << "SDL_Quit would wait for the stopped server";
  openWindow();
  resumePrivatePulse(pulse);
  ASSERT_TRUE(belUntilSounded(2));
  EXPECT_EQ(beeperCounts().opensTried, 1u);
}

TEST_F(Beeper, ServerStoppedBeforeTheFirstBelHoldsOnlyTheBeeperAndNoBeepSoundsLate) {
  startPulse();
  stallPrivatePulse(pulse);
  openWindow();
  platformBeep();
  // The beeper waits in the connection to the stopped server (30 s and more).
  ASSERT_TRUE(waitFor([] { return beeperCounts().insideSdl; }));
  belsFor(1s);
  BeeperCounts c = beeperCounts();
  EXPECT_TRUE(c.insideSdl);
  EXPECT_GT(c.bels, c.sounded + c.dropped) << "BELs are waiting for the beeper, not for the server";

  // The window closes and opens again meanwhile, without waiting.
  shutBeeper();
  EXPECT_FALSE(beeperLetsSdlQuit()) << "SDL_Quit while the beeper is inside SDL";
  openWindow();

  // A slow server rather than a dead one: the BELs asked meanwhile are
  // dropped, none sounds late, and the next one sounds.
  std::this_thread::sleep_for(500ms);
  resumePrivatePulse(pulse);
  ASSERT_TRUE(waitFor(settled, 90s));
  EXPECT_EQ(beeperCounts().sounded, 0u);
  ASSERT_TRUE(belUntilSounded(1));
}

}  // namespace

// The real window under an X server while BELs are printed, on each kind of
// sound setup a player may have: keys still arrive, the picture still
// changes, no display cycle waits on the sound, and the window closes and
// opens again whatever state the sound server is in.
//
// The display cycle is observed through the linker (--wrap): every end of
// the display thread's wait for its next cycle is timed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "screen/display.h"
#include "screen/display_lock.h"
#include "screen/input.h"
#include "screen/layer.h"
#include "screen/platform/desktop/sdl_beep.h"
#include "screen/screen_state.h"
#include "screen/text.h"
#include "tests/private_pulse.h"
#include "tests/display_cycles.h"
#include "tests/wait_for.h"
#include "tests/x_window.h"

// Xlib's macros (None, Bool) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// SDL inhibits the screen saver over D-Bus, and libdbus keeps a buffer past shutdown.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// libpulse hands its buffers between threads with atomics that ThreadSanitizer
// cannot see: the library is not built with it.
extern "C" const char* __tsan_default_suppressions() { return "race:libpulsecommon\nrace:libpulse.so\n"; }

namespace {

using namespace std::chrono_literals;

const char* const programPath = "/opt/games/pigment-beep.test";
const char* const title = "pigment-beep";

// The window's pixel as red, green and blue.
unsigned long pixelAt(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 1;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

void bel() { printString("\a", false); }

enum class Server { none, running, stoppedBefore, stoppedWhilePlaying };

struct SoundSetup {
  const char* name;
  Server server;
  // SDL_AUDIODRIVER, and SDL_DISKAUDIODELAY for the disk driver.
  const char* driver;
  const char* diskDelay;
  // Beeps sounded by the end; -1: at least one.
  int sounded;
};

void PrintTo(const SoundSetup& setup, std::ostream* out) { *out << setup.name; }

class BeepWindow : public ::testing::TestWithParam<SoundSetup> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY unset)";
    const SoundSetup& setup = GetParam();
    // In the build tree: one left behind by a test that was killed harms nothing.
    std::string pattern = PIGMENT_BINARY_DIR "/tests/beep-window-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    directory = pattern;
    setenv("XDG_CONFIG_HOME", directory.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + directory + "/no-server").c_str(), 1);
    // No card either: ALSA with an empty configuration.
    std::ofstream(directory + "/asound.conf").close();
    setenv("ALSA_CONFIG_PATH", (directory + "/asound.conf").c_str(), 1);
    if (setup.driver) setenv("SDL_AUDIODRIVER", setup.driver, 1);
    setenv("SDL_DISKAUDIOFILE", (directory + "/disk.raw").c_str(), 1);
    if (setup.diskDelay) setenv("SDL_DISKAUDIODELAY", setup.diskDelay, 1);
    if (setup.server != Server::none) {
      ASSERT_TRUE(startPrivatePulse(pulse)) << pulse.failure;
      usePrivatePulse(pulse);
      if (setup.server == Server::stoppedBefore) stallPrivatePulse(pulse);
    }

    XInitThreads();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    startUpLayer(1, argv);
    resetKeyBuffer();
    openWindow();
  }

  void TearDown() override {
    if (graphicsScreen) setScreenMode(0);
    if (display) XCloseDisplay(display);
    stopPrivatePulse(pulse);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  void openWindow() {
    resetDisplayCycles();
    setScreenMode(13);
    ASSERT_NE(graphicsScreen, nullptr) << "the window did not open";
    window = waitForMappedWindow(display, title);
    ASSERT_NE(window, None) << "no mapped window titled " << title;
  }

  // Types the key and waits for it, printing BELs every 20 ms meanwhile.
  bool typedKeyArrives(char key) {
    std::string command = std::string("xdotool key ") + key;
    if (std::system(command.c_str()) != 0) return false;
    KeyString got;
    waitFor([&] {
      bel();
      std::this_thread::sleep_for(15ms);
      return !(got = readKey()).empty();
    });
    return got == std::string(1, key);
  }

  // A palette entry changed now shows at (0, 0) in the window.
  bool pictureFollows(int value, unsigned long rgb) {
    {
      DisplayGuard guard(displayLock);
      graphicsScreen->frame[0] = 200;
      markRowsChanged(0, 0);
    }
    setPaletteEntry(200, value);
    return waitFor([&] { return pixelAt(display, window, 0, 0) == rgb; });
  }

  std::string directory;
  PrivatePulse pulse;
  Display* display = nullptr;
  Window window = None;
};

TEST_P(BeepWindow, KeysAndPicturesKeepComingWhileBelsAreAskedFor) {
  const SoundSetup& setup = GetParam();
  if (setup.server == Server::stoppedWhilePlaying) {
    ASSERT_TRUE(waitFor([] {
      bel();
      std::this_thread::sleep_for(15ms);
      return beeperCounts().sounded > 0;
    })) << "no beep on the running server";
    stallPrivatePulse(pulse);
  }

  // Past the 2.75 s after which a beep that never ends counts as stalled.
  auto end = std::chrono::steady_clock::now() + 3500ms;
  const std::string keys = "abcdefghijklmnopqrstuvwxy";
  for (std::size_t typed = 0; typed < 5 || std::chrono::steady_clock::now() < end; ++typed) {
    char key = keys[typed % keys.size()];
    ASSERT_TRUE(typedKeyArrives(key)) << "key " << key << " did not arrive";
  }
  EXPECT_TRUE(pictureFollows(0x3F0000, 0x0000FF));
  EXPECT_LT(longestDisplayCycle(), 5.0) << "a display cycle waited on the sound";

  BeeperCounts c = beeperCounts();
  EXPECT_GT(c.bels, 50u);
  if (setup.sounded < 0) {
    EXPECT_GT(c.sounded, 0u);
  } else {
    EXPECT_EQ(c.sounded, static_cast<std::uint64_t>(setup.sounded));
  }

  // Closing cannot quit SDL where audio is up or the beeper is stuck: it
  // would wait for the server. The window goes and comes back all the same.
  setScreenMode(0);
  EXPECT_TRUE(waitFor([&] { return findWindow(display, DefaultRootWindow(display), title) == None; }));
  openWindow();
  EXPECT_TRUE(typedKeyArrives('z'));
  EXPECT_TRUE(pictureFollows(0x003F00, 0x00FF00));
  EXPECT_LT(longestDisplayCycle(), 5.0) << "a display cycle waited on the sound";
}

INSTANTIATE_TEST_SUITE_P(
    SoundSetups, BeepWindow,
    ::testing::Values(SoundSetup{"dummyDriver", Server::none, "dummy", nullptr, -1},
                      SoundSetup{"slowDiskDriver", Server::none, "disk", "5000", 1},
                      SoundSetup{"noServerNoCard", Server::none, nullptr, nullptr, 0},
                      SoundSetup{"serverStoppedBeforeFirstBel", Server::stoppedBefore, nullptr, nullptr, 0},
                      SoundSetup{"serverStoppedWhilePlaying", Server::stoppedWhilePlaying, nullptr, nullptr, 1}),
    [](const ::testing::TestParamInfo<SoundSetup>& setup) { return std::string(setup.param.name); });

}  // namespace

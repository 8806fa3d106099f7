// The desktop platform's wait between cycles: what ends it (a wake, the
// window's events, the terminal's keys) and what does not, with the test's
// thread standing in for the display or terminal thread.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "screen/input.h"
#include "screen/layer.h"
#include "screen/platform.h"
#include "screen/platform/desktop/sdl_window.h"
#include "tests/x_window.h"

// After the headers above: Xlib's macros (None, Bool) would clash with them.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

// SDL inhibits the screen saver over D-Bus, and libdbus keeps a buffer past shutdown.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace std::chrono_literals;

// Seconds a wait of the given length lasted. "At once" below is well under
// the lengths asked for, which are long enough to tell on a loaded machine.
double timedWait(double seconds) {
  double start = platformClockSeconds();
  platformWaitForInput(seconds);
  return platformClockSeconds() - start;
}

constexpr double forAges = 30.0;
constexpr double atOnce = 5.0;

TEST(InputWait, AWakeEndsTheWaitUnderWayOrTheNextOneOnly) {
  EXPECT_GE(timedWait(0.05), 0.045) << "nothing came, so the wait lasts its time";
  platformWakeDisplay();
  platformWakeDisplay();
  EXPECT_LT(timedWait(forAges), atOnce) << "a wake before the wait ends it";
  EXPECT_GE(timedWait(0.05), 0.045) << "two wakes before one wait end only that one";

  std::thread waker([] {
    std::this_thread::sleep_for(50ms);
    platformWakeDisplay();
  });
  EXPECT_LT(timedWait(forAges), atOnce) << "a wake from another thread ends the wait under way";
  waker.join();
}

// In a child on a pseudo-terminal: standard input is its slave side. The
// child's exit status is the first check that failed, 0 when none did.
int inChildOnTerminal(const std::function<int()>& child, const std::function<void(int master)>& parent) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) _exit(child());
  if (pid < 0) return -1;
  parent(master);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the terminal's output until it has shown the bytes.
void readUntil(int master, const std::string& bytes) {
  std::string seen;
  char buffer[256];
  while (seen.find(bytes) == std::string::npos) {
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) return;
    seen.append(buffer, static_cast<std::size_t>(count));
  }
}

TEST(InputWait, TerminalKeysEndItOnlyWhileTheTerminalIsTaken) {
  const std::string taken = "\x1b[?1049h", givenBack = "\x1b[?1049l";
  int failed = inChildOnTerminal(
      [] {
        if (!platformTakeTerminal().keyboard) return 1;
        if (timedWait(forAges) > atOnce) return 2;
        // The wait reads nothing: the byte is still there for the cycle.
        char typed[8];
        if (platformReadTerminal(typed, sizeof typed) != 1 || typed[0] != 'x') return 3;
        if (timedWait(0.05) < 0.045) return 4;
        platformGiveBackTerminal();
        std::this_thread::sleep_for(300ms);
        if (timedWait(0.05) < 0.045) return 5;
        return 0;
      },
      [&](int master) {
        readUntil(master, taken);
        ASSERT_EQ(write(master, "x", 1), 1);
        readUntil(master, givenBack);
        // A whole line, which a terminal in its own mode again hands on.
        ASSERT_EQ(write(master, "z\n", 2), 2);
        readUntil(master, "no more");
      });
  EXPECT_EQ(failed, 0) << "check " << failed << " in the child failed";
}

// The window opened on the test's thread, which then owns every SDL call.
class WindowWait : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY unset)";
    char program[] = "/opt/games/pigment-wait.test";
    char* argv[] = {program, nullptr};
    startUpLayer(1, argv);
    resetKeyBuffer();
    ASSERT_TRUE(platformOpenWindow("pigment-wait"));
    sender = XOpenDisplay(nullptr);
    ASSERT_NE(sender, nullptr);
    window = waitForMappedWindow(sender, "pigment-wait");
    ASSERT_NE(window, None);
    // What the mapping brought is handled, and every wait from here starts empty.
    for (int i = 0; i < 20; ++i) {
      platformPumpEvents();
      platformWaitForInput(0.01);
    }
    while (!readKey().empty()) {
    }
  }
  void TearDown() override {
    if (sender) XCloseDisplay(sender);
    platformCloseWindow();
  }

  // A key press and its release from a connection of the test's own.
  void sendKey(KeySym key) {
    sendKeyEvent(sender, window, KeyPress, key);
    sendKeyEvent(sender, window, KeyRelease, key);
  }

  Display* windowConnection() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow.window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
  }

  Display* sender = nullptr;
  Window window = None;
};

TEST_F(WindowWait, KeysEndItWhetherOnTheConnectionOrAlreadyReadFromIt) {
  if (!windowConnection()) GTEST_SKIP() << "not an X11 window";
  EXPECT_GE(timedWait(0.05), 0.045) << "no event came";

  std::thread typist([&] {
    std::this_thread::sleep_for(50ms);
    sendKey(XK_a);
  });
  EXPECT_LT(timedWait(forAges), atOnce) << "a key on the connection ends the wait";
  typist.join();
  platformPumpEvents();
  EXPECT_EQ(readKey(), "a");

  // Read from the socket into Xlib's queue by some other call: the socket
  // is empty, the key waits all the same.
  sendKey(XK_b);
  for (int i = 0; i < 200 && XEventsQueued(windowConnection(), QueuedAfterReading) == 0; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_GT(XEventsQueued(windowConnection(), QueuedAlready), 0);
  EXPECT_LT(timedWait(forAges), atOnce) << "a key already in Xlib's queue ends the wait";
  platformPumpEvents();
  EXPECT_EQ(readKey(), "b");
  EXPECT_GE(timedWait(0.05), 0.045) << "nothing is left waiting";
}

}  // namespace

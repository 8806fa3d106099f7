// The desktop platform's terminal: termios mode, a screen of its own, and
// giving both back on every way out, fatal signals included.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "screen/platform.h"

namespace {

// Alternate screen, cursor hidden; and back, with the attributes reset.
constexpr char takeScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char giveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

termios found;
// Shared with the signal handler and the terminal thread; lock-free, so
// safe in a handler.
std::atomic<bool> keyboardTaken{false};
std::atomic<bool> screenTaken{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction previousActions[3];
bool handlersInstalled[3] = {};
bool exitHookRegistered = false;

void writeAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe: termios and write only.
void giveBack() {
  if (keyboardTaken.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &found);
  // Cleared first, so that the terminal thread writes nothing after this.
  if (screenTaken.exchange(false)) writeAll(giveScreen, sizeof giveScreen - 1);
}

void onEndingSignal(int signalNumber) {
  giveBack();
  // Ends the process the way the signal would have, once this handler returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void installHandlers() {
  for (int i = 0; i < 3; ++i) {
    struct sigaction action{};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int other : endingSignals) sigaddset(&action.sa_mask, other);
    sigaction(endingSignals[i], nullptr, &previousActions[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    sigaction(endingSignals[i], &action, nullptr);
    handlersInstalled[i] = true;
  }
}

void removeHandlers() {
  for (int i = 0; i < 3; ++i) {
    if (!handlersInstalled[i]) continue;
    sigaction(endingSignals[i], &previousActions[i], nullptr);
    handlersInstalled[i] = false;
  }
}

}  // namespace

TerminalAccess platformTakeTerminal() {
  if (keyboardTaken || screenTaken) return {keyboardTaken, screenTaken};
  TerminalAccess access;
  access.keyboard = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &found) == 0;
  access.screen = isatty(STDOUT_FILENO);
  if (!access.keyboard && !access.screen) return access;
  installHandlers();
  if (!exitHookRegistered) {
    exitHookRegistered = true;
    std::atexit(platformGiveBackTerminal);
  }
  if (access.keyboard) {
    termios keys = found;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    // Enter as CR, and Ctrl+S and Ctrl+Q as keys rather than flow control.
    keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    keyboardTaken = true;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) {
      keyboardTaken = false;
      access.keyboard = false;
    }
  }
  if (access.screen) {
    screenTaken = true;
    writeAll(takeScreen, sizeof takeScreen - 1);
  }
  return access;
}

void platformGiveBackTerminal() {
  giveBack();
  removeHandlers();
}

std::size_t platformReadTerminal(char* buffer, std::size_t capacity) {
  if (!keyboardTaken) return 0;
  ssize_t count = read(STDIN_FILENO, buffer, capacity);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void platformWriteTerminal(std::string_view bytes) {
  if (!screenTaken) return;
  writeAll(bytes.data(), bytes.size());
}

// The desktop platform's terminal: the console writer, and for the game
// without a window the termios mode, a screen of its own, and giving both
// back on every way out, fatal signals and Ctrl+Z included.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "screen/platform.h"
#include "screen/platform/desktop/input_wait.h"
#include "screen/platform/desktop/write_all.h"

namespace {

// Alternate screen, cursor hidden; and back, with the attributes reset.
constexpr char takeScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char giveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Ending ones first (Ctrl+C, kill, hang-up, Ctrl+\); then suspend, continue
// and resize.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int handledCount = 7;
constexpr int endingCount = 4;
static_assert(handledSignals[endingCount] == SIGTSTP);

termios found;
termios keyMode;
// What was taken, and what to take again after a suspension.
bool keyboardWanted = false;
bool screenWanted = false;

// Shared with the signal handlers and the terminal thread; lock-free, so
// safe in a handler.
std::atomic<bool> keyboardTaken{false};
std::atomic<bool> screenTaken{false};
std::atomic<bool> suspended{false};
std::atomic<bool> repaintWanted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction previousActions[handledCount];
bool handlersInstalled[handledCount] = {};
bool exitHookRegistered = false;

// The handlers' part: termios and write only, so async-signal-safe.
void giveBack() {
  if (keyboardTaken.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &found);
  // Cleared first, so that the terminal thread writes nothing after this.
  if (screenTaken.exchange(false)) writeAll(STDOUT_FILENO, giveScreen, sizeof giveScreen - 1);
}

void take() {
  if (keyboardWanted && tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) == 0) keyboardTaken = true;
  if (screenWanted) {
    writeAll(STDOUT_FILENO, takeScreen, sizeof takeScreen - 1);
    screenTaken = true;
  }
  repaintWanted = true;
}

void onSignal(int signalNumber);

// After a stop, SIGTSTP's default was put in place; the handler comes back.
void reinstallSuspendHandler() {
  if (!handlersInstalled[endingCount]) return;
  struct sigaction action{};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int other : handledSignals) sigaddset(&action.sa_mask, other);
  sigaction(SIGTSTP, &action, nullptr);
}

// Stops the process with SIGTSTP's default action, from inside its handler:
// unblocked, the raised signal acts before the unblocking returns, so this
// returns once the process was continued, or at once where it cannot stop.
void stopHere() {
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &suspend, nullptr);
}

void onSignal(int signalNumber) {
  int savedErrno = errno;
  switch (signalNumber) {
    case SIGWINCH:
      repaintWanted = true;
      break;
    case SIGCONT:
      if (suspended.exchange(false)) {
        take();
        reinstallSuspendHandler();
      } else if (keyboardTaken) {
        // Stopped by SIGSTOP: whoever had the terminal meanwhile may have changed its mode.
        tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);
        repaintWanted = true;
      }
      break;
    case SIGTSTP:
      // Stops the way Ctrl+Z would have; SIGCONT takes the terminal again.
      giveBack();
      suspended = true;
      stopHere();
      // Not stopped, where the process group is orphaned (the game is its
      // terminal's own command): the system drops the stop, and nobody would
      // send SIGCONT. Unless SIGCONT came already, the game takes it back now.
      if (suspended.exchange(false)) take();
      reinstallSuspendHandler();
      break;
    default:
      // Ends the process the way the signal would have, once this handler returns.
      giveBack();
      signal(signalNumber, SIG_DFL);
      raise(signalNumber);
      break;
  }
  errno = savedErrno;
}

void installHandlers() {
  for (int i = 0; i < handledCount; ++i) {
    struct sigaction action{};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int other : handledSignals) sigaddset(&action.sa_mask, other);
    sigaction(handledSignals[i], nullptr, &previousActions[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    sigaction(handledSignals[i], &action, nullptr);
    handlersInstalled[i] = true;
  }
}

void removeHandlers() {
  for (int i = 0; i < handledCount; ++i) {
    if (!handlersInstalled[i]) continue;
    sigaction(handledSignals[i], &previousActions[i], nullptr);
    handlersInstalled[i] = false;
  }
}

// The terminal is gone (its window closed, the line dropped): the game ends
// as the hang-up signal would have ended it, even where that is ignored
// (nohup), since nothing can be shown or typed any more.
[[noreturn]] void endAsHungUp() {
  giveBack();
  signal(SIGHUP, SIG_DFL);
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  pthread_sigmask(SIG_UNBLOCK, &hangUp, nullptr);
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

// A read of 0 bytes is also what a live terminal gives when no key waits.
bool hungUp(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// COLORTERM names 24-bit colour; TERM names 256 colours as "-256color".
TerminalColors colorsOfEnvironment() {
  std::string_view colorTerm = environment("COLORTERM");
  if (colorTerm == "truecolor" || colorTerm == "24bit") return TerminalColors::direct;
  if (environment("TERM").find("256color") != std::string_view::npos) return TerminalColors::indexed256;
  return TerminalColors::sixteen;
}

TerminalImages imagesOfEnvironment() {
  std::string_view asked = environment("PIGMENT_TERMINAL_GRAPHICS");
  if (asked == "sixel") return TerminalImages::sixel;
  if (asked == "kitty") return TerminalImages::kitty;
  if (asked == "none") return TerminalImages::none;
  return TerminalImages::unknown;
}

TerminalAccess accessTaken() {
  return {keyboardWanted, screenWanted, colorsOfEnvironment(), imagesOfEnvironment()};
}

}  // namespace

TerminalAccess platformTakeTerminal() {
  if (keyboardWanted || screenWanted) return accessTaken();
  keyboardWanted = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &found) == 0;
  screenWanted = isatty(STDOUT_FILENO);
  if (!keyboardWanted && !screenWanted) return {};
  if (keyboardWanted) {
    keyMode = found;
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    // Enter as CR, and Ctrl+S and Ctrl+Q as keys rather than flow control.
    keyMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    keyMode.c_cc[VMIN] = 0;
    keyMode.c_cc[VTIME] = 0;
  }
  installHandlers();
  if (!exitHookRegistered) {
    exitHookRegistered = true;
    std::atexit(platformGiveBackTerminal);
  }
  take();
  keyboardWanted = keyboardTaken;
  return accessTaken();
}

void platformGiveBackTerminal() {
  giveBack();
  removeHandlers();
  keyboardWanted = false;
  screenWanted = false;
  suspended = false;
}

bool platformTerminalNeedsRepaint() { return repaintWanted.exchange(false); }

std::size_t platformReadTerminal(char* buffer, std::size_t capacity) {
  if (!keyboardTaken) return 0;
  ssize_t count = read(STDIN_FILENO, buffer, capacity);
  if (count > 0) return static_cast<std::size_t>(count);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  // EIO, or 0 bytes from a terminal that has hung up.
  if (count < 0 || hungUp(STDIN_FILENO)) {
    if (keyboardTaken) endAsHungUp();
  }
  return 0;
}

int terminalKeyboardFd() { return keyboardTaken ? STDIN_FILENO : -1; }

void platformWriteTerminal(std::string_view bytes) {
  if (!screenTaken) return;
  if (!writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) && errno == EIO && screenTaken) endAsHungUp();
}

void platformWriteConsole(std::string_view bytes) {
  static const int fd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
  if (fd >= 0) writeAll(fd, bytes.data(), bytes.size());
}

TerminalSize platformTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

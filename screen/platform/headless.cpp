// The headless platform: no window, a virtual clock, keys from a hook.
#include "screen/platform/headless.h"

#include "screen/platform.h"

namespace {

// One set of state for the process: the headless functions set and read it, the platform functions
// act on it.
double virtualClock = 3600.0;
double tick = 0.0001;
std::function<void()> pollHook;
bool windowAvailable = true;
int presents = 0;
RowFlags lastShown{};
bool terminalPresent = false;
bool terminalTaken = false;
std::string terminalTyped;
std::string terminalOutput;

}  // namespace

const bool platformRunsDisplayThread = false;

void headlessSetClock(double seconds) { virtualClock = seconds; }
// Reads without advancing, unlike platformClockSeconds, so looking at the time does not change it.
double headlessClock() { return virtualClock; }
void headlessSetTick(double seconds) { tick = seconds; }
void headlessSetPollHook(std::function<void()> hook) { pollHook = std::move(hook); }
void headlessSetWindowAvailable(bool available) { windowAvailable = available; }
int headlessPresentCount() { return presents; }
const RowFlags& headlessLastShownRows() { return lastShown; }

bool platformOpenWindow(std::string_view) { return windowAvailable; }
void platformCloseWindow() {}

// Stops at the first changed row: a call counts as one present however many rows changed, and a
// call with none leaves both records as they were.
void platformShowRows(const FrameBuffer&, const Palette&, const RowFlags& changedRows) {
  for (bool changed : changedRows) {
    if (changed) {
      lastShown = changedRows;
      ++presents;
      return;
    }
  }
}

void platformPumpEvents() {}

void platformKeyboardPoll() {
  virtualClock += tick;
  if (pollHook) pollHook();
}

// Each reading moves time on, so a loop that waits by reading the clock comes to an end: at a tick
// of 0.0001, one second takes about 10000 readings.
double platformClockSeconds() {
  virtualClock += tick;
  return virtualClock;
}

// Returns at once; 0.5 takes the clock from 3600 to 3600.5.
void platformSleep(double seconds) { virtualClock += seconds; }

void platformWriteConsole(std::string_view bytes) {
  if (terminalPresent) terminalOutput += bytes;
}
void platformBeep() {}

void headlessSetTerminal(bool present) {
  terminalPresent = present;
  terminalTyped.clear();
  terminalOutput.clear();
}
void headlessTypeIntoTerminal(std::string_view bytes) { terminalTyped += bytes; }
const std::string& headlessTerminalOutput() { return terminalOutput; }
bool headlessTerminalTaken() { return terminalTaken; }

// Without a terminal nothing is taken, and platformWriteTerminal then drops its bytes.
TerminalAccess platformTakeTerminal() {
  terminalTaken = terminalPresent;
  return {terminalPresent, terminalPresent};
}
void platformGiveBackTerminal() { terminalTaken = false; }
bool platformTerminalNeedsRepaint() { return false; }

// Takes from the front and keeps the rest: 10 typed bytes read with a capacity of 4 come as 4, 4,
// 2, then 0.
std::size_t platformReadTerminal(char* buffer, std::size_t capacity) {
  std::size_t count = terminalTyped.copy(buffer, capacity);
  terminalTyped.erase(0, count);
  return count;
}

void platformWriteTerminal(std::string_view bytes) {
  if (terminalTaken) terminalOutput += bytes;
}

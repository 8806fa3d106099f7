// The headless platform: no window, a virtual clock, keys from a hook.
#include "screen/platform/headless/headless.h"

#include "screen/platform.h"

HeadlessPlatform headless;

// Drops the hooks too. Not to be called from inside a hook, since the assignment destroys the
// function being run.
void resetHeadless() { headless = HeadlessPlatform{}; }

const bool platformRunsDisplayThread = false;
const char platformDefaultScaleHelp[] = "                 desktop's scale";

bool platformOpenWindow(std::string_view) { return headless.windowAvailable; }
std::string_view platformWindowFailure() { return headless.windowFailure; }
void platformCloseWindow() {}

// Colours are looked up now, so a later palette change reaches the window only in rows handed over
// again; unflagged rows keep their old pixels.
void platformShowRows(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows) {
  bool any = false;
  for (int y = 0; y < screenHeight; ++y) {
    if (!rows[y]) continue;
    any = true;
    for (int x = y * screenWidth; x < (y + 1) * screenWidth; ++x) headless.window[x] = palette[frame[x]];
  }
  // A call without flagged rows is no present and leaves lastShownRows alone.
  if (!any) return;
  headless.lastShownRows = rows;
  ++headless.presents;
}

void platformPumpEvents() {}

void platformKeyboardPoll() {
  headless.clock += headless.tick;
  if (headless.pollHook) headless.pollHook();
}

// The clock is read again after the hook, so a hook that sets headless.clock decides the value
// returned. A hook must not call this function without a stop of its own, or it calls itself
// endlessly.
double platformClockSeconds() {
  headless.clock += headless.tick;
  if (headless.clockHook) headless.clockHook();
  return headless.clock;
}

void platformSleep(double seconds) { headless.clock += seconds; }
// No thread of the layer's own waits here.
void platformWaitForInput(double) {}
void platformWakeDisplay() {}

void platformWriteConsole(std::string_view bytes) {
  if (headless.terminalPresent) headless.terminalOutput += bytes;
}
void platformBeep() {}

// Colours and images are reported even when no terminal is present.
TerminalAccess platformTakeTerminal() {
  headless.terminalTaken = headless.terminalPresent;
  return {headless.terminalPresent, headless.terminalPresent, headless.terminalColors, headless.terminalImages};
}
void platformGiveBackTerminal() { headless.terminalTaken = false; }
bool platformTerminalNeedsRepaint() { return false; }

std::size_t platformReadTerminal(char* buffer, std::size_t capacity) {
  std::size_t count = headless.terminalTyped.copy(buffer, capacity);
  headless.terminalTyped.erase(0, count);
  return count;
}

// Needs the terminal taken, where platformWriteConsole needs it only present; both add to one
// output.
void platformWriteTerminal(std::string_view bytes) {
  if (headless.terminalTaken) headless.terminalOutput += bytes;
}

TerminalSize platformTerminalSize() { return headless.terminalSize; }

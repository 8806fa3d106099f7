/*
 * Routes text operations to the grid while active is set and to the real console otherwise. The
 * game's calls change the grid under the display lock; runConsoleCycle reads it under the same
 * lock, queues typed keys and writes the differences to the terminal. startConsoleText prepares
 * the cycle's state before starting the thread, and stopConsoleText joins that thread before
 * giving the terminal back.
 */
#include "screen/console_text.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "screen/console.h"
#include "screen/console_grid.h"
#include "screen/display.h"
#include "screen/input.h"
#include "screen/platform.h"
#include "screen/terminal_keys.h"

namespace {

// Under the display lock.
ConsoleGrid grid;
bool active = false;

// The terminal cycle's own.
TerminalAccess terminal;
// Persists between cycles, so each one sends only what has changed since the last.
TerminalView view;
KeyDecoder decoder;
std::vector<int> typedKeys;
std::string output;

std::thread terminalThread;
std::atomic<bool> stopTerminal{false};

void terminalThreadMain() { runEvery10Ms(stopTerminal, runConsoleCycle); }

}  // namespace

void consolePrint(std::string_view bytes) {
  DisplayGuard guard(displayLock);
  if (active) {
    printOnGrid(grid, bytes);
    return;
  }
  platformWriteConsole(bytes);
}

void consoleLocate(int row, int column) {
  DisplayGuard guard(displayLock);
  if (active) {
    locateOnGrid(grid, row, column);
    return;
  }
  platformWriteConsole("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void consoleClearText() {
  DisplayGuard guard(displayLock);
  if (active) {
    clearGrid(grid);
    return;
  }
  consoleClear();
}

void consoleTextColor(int foreground, std::optional<int> background) {
  DisplayGuard guard(displayLock);
  if (active) setGridColor(grid, foreground, background);
}

void startConsoleText() {
  {
    DisplayGuard guard(displayLock);
    grid = ConsoleGrid{};
    // A repeated start only clears the grid; the terminal is already taken and its thread may be
    // running.
    if (active) return;
  }
  // No lock is needed here, as the thread that uses these three does not exist yet.
  terminal = platformTakeTerminal();
  view = TerminalView{};
  decoder = KeyDecoder{};
  {
    DisplayGuard guard(displayLock);
    active = true;
  }
  if (platformRunsDisplayThread && (terminal.keyboard || terminal.screen)) {
    stopTerminal.store(false);
    terminalThread = std::thread(terminalThreadMain);
  }
}

void stopConsoleText() {
  if (!active) return;
  if (terminalThread.joinable()) {
    stopTerminal.store(true, std::memory_order_release);
    // The join must precede the handover, or a last cycle could still read from or write to a
    // terminal already given back.
    terminalThread.join();
  }
  {
    DisplayGuard guard(displayLock);
    active = false;
  }
  platformGiveBackTerminal();
  terminal = TerminalAccess{};
}

bool consoleTextActive() { return active; }

void runConsoleCycle() {
  char typed[256];
  std::size_t count = terminal.keyboard ? platformReadTerminal(typed, sizeof typed) : 0;
  typedKeys.clear();
  // Runs even when no bytes came, so the decoder sees the time pass on every cycle.
  decodeTerminalKeys(decoder, std::string_view(typed, count), platformClockSeconds(), typedKeys);
  output.clear();
  {
    DisplayCycleGuard guard;
    // The key buffer is shared with the game, so keys are pushed under the lock, though reading
    // and decoding them needs none.
    for (int entry : typedKeys) pushKey(entry);
    if (terminal.screen) {
      // A fresh view drops the record of what was sent, so the update does not skip cells the
      // terminal may have lost.
      if (platformTerminalNeedsRepaint()) view = TerminalView{};
      appendTerminalUpdate(grid.cells, view, output);
    }
  }
  // Written outside the lock: a slow terminal must not hold up the game.
  if (!output.empty()) platformWriteTerminal(output);
}

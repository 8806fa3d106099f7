#include "screen/terminal/terminal_text.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "screen/display_lock.h"
#include "screen/display_wake.h"
#include "screen/display_thread.h"
#include "screen/platform.h"
#include "screen/terminal/escapes.h"
#include "screen/terminal/grid.h"
#include "screen/terminal/key_decoder.h"
#include "screen/terminal/placement.h"
#include "screen/terminal/terminal_query.h"
#include "screen/text_surface.h"
#include "screen/thread_start.h"

namespace {

// Under the display lock.
TerminalGrid grid;
bool active = false;
// Printed on or cleared since the last cycle.
bool gridWritten = false;

// The terminal, taken once; its decoder belongs to the thread serving it.
TerminalAccess terminal;
bool taken = false;
TerminalImages images = TerminalImages::none;
KeyDecoder decoder;
std::vector<int> typedKeys;

// The terminal cycle's own.
TerminalView view;
// The size the terminal was last laid out for; none before the first cycle.
TerminalSize laidOutFor{-1};
GridPlacement placement;
std::string output;

std::thread terminalThread;
std::atomic<bool> stopTerminal{false};

// Typed bytes, decoded into typedKeys; a lone Esc once its wait is over.
void decodeTyped() {
  char typed[256];
  std::size_t count = terminal.keyboard ? platformReadTerminal(typed, sizeof typed) : 0;
  typedKeys.clear();
  decodeTerminalKeys(decoder, std::string_view(typed, count), platformClockSeconds(), typedKeys);
}

// Keys as they are typed, between cycles.
void terminalThreadMain() { runEvery10Ms(stopTerminal, runTerminalCycle, readTerminalKeys); }

void print(std::string_view bytes) {
  printOnGrid(grid, bytes);
  gridWritten = true;
}
void locate(int row, int column) { locateOnGrid(grid, row, column); }
void clear() {
  clearGrid(grid);
  gridWritten = true;
}
void setColor(int foreground, std::optional<int> background) { setGridColor(grid, foreground, background); }

// After a resize, or whatever else left the terminal unknown, it is written
// whole: blanked, then the grid where it now goes, or the size it lacks.
void appendScreenUpdate(TerminalSize size, std::string& out) {
  if (platformTerminalNeedsRepaint() || size != laidOutFor) {
    laidOutFor = size;
    placement = placeGrid(size);
    view = TerminalView{};
    view.rowOffset = placement.rowOffset;
    view.columnOffset = placement.columnOffset;
    appendBlankScreen(out);
    if (!placement.fits) appendSizeNotice(size, {textColumns, textRows}, out);
  }
  if (placement.fits) appendTerminalUpdate(grid, view, out);
}

}  // namespace

const TextSurface terminalGridSurface{print, locate, clear, setColor};

TerminalFound takeTerminal() {
  if (!taken) {
    terminal = platformTakeTerminal();
    taken = true;
    decoder = KeyDecoder{};
    images = terminal.images;
    // Replies can be read only from a terminal on both sides.
    if (terminal.screen && terminal.keyboard) images = askTerminalImages(decoder, images);
    if (images == TerminalImages::unknown) images = TerminalImages::none;
    // Without the cells' size in pixels no image can be placed.
    bool pixelsKnown = platformTerminalSize().pixelWidth > 0 || decoder.replies.pixelWidth > 0;
    if (!pixelsKnown) images = TerminalImages::none;
  }
  return {terminal.screen, terminal.screen ? images : TerminalImages::none};
}

void startTerminalText() {
  {
    DisplayGuard guard(displayLock);
    grid = TerminalGrid{};
    grid.colors = terminal.colors;
    if (active) return;
  }
  laidOutFor = TerminalSize{-1};
  {
    DisplayGuard guard(displayLock);
    active = true;
  }
  if (platformRunsDisplayThread && (terminal.keyboard || terminal.screen)) {
    stopTerminal.store(false);
    std::string why;
    if (!startThread(terminalThread, why, terminalThreadMain)) endWithoutThread("terminal", why);
  }
}

void stopTerminalText() {
  if (terminalThread.joinable()) {
    stopTerminal.store(true, std::memory_order_release);
    platformWakeDisplay();
    terminalThread.join();
  }
  {
    DisplayGuard guard(displayLock);
    active = false;
  }
  if (!taken) return;
  platformGiveBackTerminal();
  terminal = TerminalAccess{};
  taken = false;
}

void readTerminalKeys() {
  decodeTyped();
  for (int entry : typedKeys) pushKey(entry);
}

const TerminalReplies& terminalReplies() { return decoder.replies; }

void runTerminalCycle() {
  decodeTyped();
  TerminalSize size = terminal.screen ? platformTerminalSize() : TerminalSize{};
  output.clear();
  {
    DisplayCycleGuard guard;
    for (int entry : typedKeys) pushKey(entry);
    if (terminal.screen) appendScreenUpdate(size, output);
    // As the display cycle: after a quiet one the next change goes out at once.
    if (!gridWritten) armWakeForChange();
    gridWritten = false;
  }
  // Written outside the lock: a slow terminal must not hold up the game.
  if (!output.empty()) platformWriteTerminal(output);
}

#include "screen/display.h"

#include <cstdio>
#include <cstdlib>

#include "screen/display_lock.h"
#include "screen/display_wake.h"
#include "screen/display_thread.h"
#include "screen/layer.h"
#include "screen/palette.h"
#include "screen/platform.h"
#include "screen/screen_state.h"
#include "screen/terminal/terminal_image.h"
#include "screen/terminal/terminal_text.h"
#include "screen/text_surface.h"

ScreenState* graphicsScreen = nullptr;

namespace {

void useTextSurface(const TextSurface& surface) {
  DisplayGuard guard(displayLock);
  liveTextSurface = &surface;
}

// Closes the window and releases the screen state; the console is untouched.
void closeGraphics() {
  if (!graphicsScreen) return;
  closeDisplay();
  DisplayGuard guard(displayLock);
  delete graphicsScreen;
  graphicsScreen = nullptr;
  liveTextSurface = &consoleSurface;
}

// No window and no full screen: the game goes on in the terminal, as the
// picture where it shows images, else as text. With no terminal to show it,
// it would run unseen for ever: better to say why and end.
void openInTerminal(ScreenState* state) {
  TerminalFound found = takeTerminal();
  if (!found.screen) {
    delete state;
    std::string_view reason = platformWindowFailure();
    if (reason.empty()) reason = "no reason given";
    std::fprintf(stderr, "%s: no window could be opened (%.*s), and standard output is not a terminal to play in\n",
                 programTitle().c_str(), static_cast<int>(reason.size()), reason.data());
    endProgram(1);
  }
  if (found.images != TerminalImages::none) {
    useTerminalImages(found.images);
    if (openDisplay(programTitle(), state, imageTerminalOutput)) {
      DisplayGuard guard(displayLock);
      liveTextSurface = &graphicsTextSurface;
      return;
    }
  }
  delete state;
  startTerminalText();
  useTextSurface(terminalGridSurface);
}

void openGraphics() {
  closeGraphics();
  auto* state = new ScreenState;
  state->palette = defaultPalette();
  state->changedRows.fill(true);
  state->writtenRows.fill(true);
  state->defaultAspect = static_cast<float>(200.0 / 320.0 * 4.0 / 3.0);
  if (!openDisplay(programTitle(), state)) {
    openInTerminal(state);
    return;
  }
  stopTerminalText();
  DisplayGuard guard(displayLock);
  liveTextSurface = &graphicsTextSurface;
}

}  // namespace

void setScreenMode(int mode, std::optional<int>, std::optional<int>) {
  if (mode == 13) {
    openGraphics();
    return;
  }
  if (mode != 0) return;
  closeGraphics();
  stopTerminalText();
  useTextSurface(consoleSurface);
  platformConsoleResize(80, 25);
  platformConsoleClear();
}

void setPaletteEntry(int index, int value, std::optional<int> green, std::optional<int> blue) {
  DisplayGuard guard(displayLock);
  if (!graphicsScreen) return;
  int red6 = value & 63;
  int green6 = green ? *green & 63 : (value >> 8) & 63;
  int blue6 = blue ? *blue & 63 : (value >> 16) & 63;
  graphicsScreen->palette[index & 255] = {sixBitToEight(red6), sixBitToEight(green6), sixBitToEight(blue6)};
  // A palette entry is looked up when the picture is shown: every row may
  // change, though no pixel was written.
  graphicsScreen->changedRows.fill(true);
  noteChange();
}

void setConsoleSize(int columns, int rows) {
  platformConsoleResize(columns, rows);
  platformConsoleMoveTo(1, 1);
}

void endProgram(int status) {
  closeGraphics();
  stopTerminalText();
  std::fflush(stdout);
  std::exit(status);
}

// The game's turns with the browser. The page has no display thread and the
// game's loops never return to the browser, so the keyboard poll and the
// clock reading hand it its turns (Asyncify unwinds the game's stack and
// winds it back): once about 8 ms have passed since the last turn, or at
// once when the game changed the picture after taking a key or after a
// quiet cycle, the display cycle puts out what was drawn, the browser runs
// what waits (key events, painting), and the keys that came in are pumped.
#include <emscripten.h>

#include "screen/display_thread.h"
#include "screen/display_wake.h"
#include "screen/platform.h"
#include "screen/platform/web/page.h"

namespace {

// Short enough for keys and the picture, long enough that the turns take a
// few per cent of the game's time (a turn costs about 0.3 ms).
constexpr double turnEveryMs = 8.0;
// Under power saving a poll rests this long, unless a key comes first.
constexpr double restMs = 1.0;

// When the display cycle last ran, in the page's milliseconds.
double lastCycleMs = 0;

}  // namespace

// clang-format off
// Resolves after a message through a MessageChannel when restMs is 0
// (setTimeout would wait at least 4 ms), else after restMs or, when
// keyEndsRest, at the next key press.
EM_ASYNC_JS(void, pageYield, (double restMs, int keyEndsRest), {
  await Module.pageYield(restMs, keyEndsRest !== 0);
});
EM_JS(int, pagePowerSave, (), { return Module.pagePowerSave ? 1 : 0; });
// clang-format on

namespace {

// One turn: what was drawn goes out, the browser has its turn, and the keys
// typed meanwhile go into the key buffer before the game reads it again.
void takeTurn(double rest, bool keyEndsRest, bool cycle) {
  if (cycle) {
    runDisplayCycle();
    lastCycleMs = emscripten_get_now();
  }
  pageYield(rest, keyEndsRest);
  platformPumpEvents();
}

// The game polls or reads the clock between its operations: a change it
// wants shown now (its answer to a key) is whole by then.
bool cycleDue() { return takeWakeForChange() || emscripten_get_now() - lastCycleMs >= turnEveryMs; }

}  // namespace

void pageTurnsStart() { lastCycleMs = emscripten_get_now(); }

void platformKeyboardPoll() {
  bool due = cycleDue();
  if (pagePowerSave()) {
    takeTurn(restMs, true, due);
  } else if (due) {
    takeTurn(0, false, true);
  }
}

double platformClockSeconds() {
  if (cycleDue()) takeTurn(0, false, true);
  // performance.now(): from the page's start, so stored single-precision
  // times stay fine however long the machine has run.
  return emscripten_get_now() / 1000.0;
}

void platformSleep(double seconds) {
  if (!(seconds > 0)) return;
  takeTurn(seconds * 1000.0, false, true);
}

// No display thread waits here: the turns above are the page's cycles, and
// a change the game wants shown now is found there.
void platformWaitForInput(double) {}
void platformWakeDisplay() {}

// The game's turns with the browser. The page has no display thread and the
// game's loops never return to the browser, so the keyboard poll and the
// clock reading hand it its turns (Asyncify unwinds the game's stack and
// winds it back): once about 8 ms have passed since the last turn, the
// display cycle puts out what was drawn, the browser runs what waits (key
// events, painting), and the keys that came in are pumped at once.
#include <emscripten.h>

#include "screen/display_thread.h"
#include "screen/platform.h"
#include "screen/platform/web/page.h"

namespace {

// Short enough for keys and the picture, long enough that the turns take a
// few per cent of the game's time (a turn costs about 0.3 ms).
constexpr double turnEveryMs = 8.0;
// Under power saving a poll rests this long, unless a key comes first.
constexpr double restMs = 1.0;

struct Turns {
  // When the display cycle last ran, in the page's milliseconds.
  double lastCycleMs = 0;
  // Keyboard polls since keys last came in; -1 once their answer went out.
  int pollsSinceKeys = -1;
};
Turns turns;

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
    turns.lastCycleMs = emscripten_get_now();
  }
  pageYield(rest, keyEndsRest);
  platformPumpEvents();
}

bool turnDue() { return emscripten_get_now() - turns.lastCycleMs >= turnEveryMs; }

}  // namespace

void pageTurnsStart() { turns = Turns{}; turns.lastCycleMs = emscripten_get_now(); }

void pageTurnsKeysCame() { turns.pollsSinceKeys = 0; }

void platformKeyboardPoll() {
  // The poll after the one that read a key finds the game waiting again
  // with its answer drawn: it goes out now, not at the next 8 ms.
  bool answer = turns.pollsSinceKeys >= 0 && ++turns.pollsSinceKeys == 2;
  if (answer) turns.pollsSinceKeys = -1;
  if (pagePowerSave()) {
    takeTurn(restMs, true, answer || turnDue());
  } else if (answer || turnDue()) {
    takeTurn(0, false, true);
  }
  // Keys pumped in this poll's turn are read by this poll.
  if (turns.pollsSinceKeys == 0) turns.pollsSinceKeys = 1;
}

double platformClockSeconds() {
  if (turnDue()) takeTurn(0, false, true);
  // performance.now(): from the page's start, so stored single-precision
  // times stay fine however long the machine has run.
  return emscripten_get_now() / 1000.0;
}

void platformSleep(double seconds) {
  if (!(seconds > 0)) return;
  takeTurn(seconds * 1000.0, false, true);
}

// No display thread waits here: the turns above are the page's cycles.
void platformWaitForInput(double) {}
void platformWakeDisplay() {}

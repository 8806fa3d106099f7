// The browser platform's window: the page's canvas, its keys and its beep.
// The page's own part (page.html) sizes the canvas, queues the keys and
// shows that the game has ended.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "screen/options.h"
#include "screen/picture_layout.h"
#include "screen/platform.h"
#include "screen/platform/web/browser_keys.h"
#include "screen/platform/web/page.h"

namespace {

// The canvas's pixels as the page's ImageData reads them: red, green, blue
// and alpha bytes, one 32-bit word a pixel.
std::array<std::uint32_t, screenWidth * screenHeight> canvasPixels;

std::uint32_t canvasColor(const Rgb& c) {
  return c.red | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16 | 0xFF000000u;
}

std::string windowFailure;

}  // namespace

// The page lays its canvas out by the layout of every platform, asking here.
// Pure arithmetic: safe to call while the game waits for its turn.
extern "C" {
// The factor the canvas takes in width x height device pixels. At 4:3 the
// canvas has a pixel for each device pixel, up to largestScale; square
// pixels the browser enlarges, at any factor.
EMSCRIPTEN_KEEPALIVE int pageScale(int width, int height, int fourByThree) {
  PixelAspect aspect = fourByThree ? PixelAspect::fourByThree : PixelAspect::square;
  return largestScaleWithin(fourByThree ? largestScale : INT_MAX, width, height, aspect);
}
// At 4:3 and that scale, the first screen row of picture row y (0 to 200).
EMSCRIPTEN_KEEPALIVE int pageRowTop(int y, int scale) { return firstScreenRow(y, scale, PixelAspect::fourByThree); }
}

// clang-format off
EM_JS(int, pageOpen, (const char* title, void* pixels, int powerSave, int fourByThree), {
  // A view of canvasPixels: memory never grows, so it stays valid.
  const picture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 320 * 200 * 4), 320, 200);
  return Module.pageOpen(UTF8ToString(title), picture, powerSave !== 0, fourByThree !== 0) ? 1 : 0;
});
EM_JS(void, pageClose, (), { Module.pageClose(); });
EM_JS(void, pagePaint, (int firstRow, int rowCount), { Module.pagePaint(firstRow, rowCount); });
EM_JS(int, pageTakeKey, (char* key, int keySize, char* code, int codeSize), {
  const press = Module.pageKeys.shift();
  if (!press) return -1;
  stringToUTF8(press.key, key, keySize);
  stringToUTF8(press.code, code, codeSize);
  return press.modifiers;
});
EM_JS(void, pageNoteEntry, (int entry), { Module.pageNoteEntry(entry); });
EM_JS(void, pageBeep, (), { Module.pageBeep(); });
// clang-format on

const bool platformRunsDisplayThread = false;
// The browser sizes the page; the canvas takes the largest whole factor in it.
const char platformDefaultScaleHelp[] = "                 largest whole factor the page has room for";

bool platformOpenWindow(std::string_view title) {
  std::string name(title);
  bool fourByThree = layerOptions.aspect == PixelAspect::fourByThree;
  if (!pageOpen(name.c_str(), canvasPixels.data(), layerOptions.powerSave, fourByThree)) {
    windowFailure = "the page has no 2D canvas";
    return false;
  }
  pageTurnsStart();
  return true;
}

std::string_view platformWindowFailure() { return windowFailure; }

void platformCloseWindow() { pageClose(); }

void platformShowRows(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows) {
  // Most turns hand out nothing; a palette change hands out the rows it shows in.
  if (std::find(rows.begin(), rows.end(), true) == rows.end()) return;
  std::array<std::uint32_t, 256> colors;
  for (int i = 0; i < 256; ++i) colors[i] = canvasColor(palette[i]);
  int first = screenHeight, last = -1;
  for (int y = 0; y < screenHeight; ++y) {
    if (!rows[y]) continue;
    const std::uint8_t* row = frame.data() + y * screenWidth;
    std::uint32_t* target = canvasPixels.data() + y * screenWidth;
    for (int x = 0; x < screenWidth; ++x) target[x] = colors[row[x]];
    if (first > y) first = y;
    last = y;
  }
  // The rows between hold what the canvas shows already: one rectangle.
  if (last >= 0) pagePaint(first, last - first + 1);
}

void platformPumpEvents() {
  char key[64];
  char code[64];
  for (;;) {
    int modifiers = pageTakeKey(key, sizeof key, code, sizeof code);
    if (modifiers < 0) break;
    KeyEntries entries = translateBrowserKey(browserKeyDown(key, code, modifiers));
    for (int i = 0; i < entries.count; ++i) {
      pushKey(entries.entries[i]);
      pageNoteEntry(entries.entries[i]);
    }
  }
}

void platformBeep() { pageBeep(); }

// The page has no terminal: the quit's console calls write nowhere.
void platformWriteConsole(std::string_view) {}
void platformConsoleMoveTo(int, int) {}
void platformConsoleResize(int, int) {}
void platformConsoleClear() {}
void platformConsoleSetColor(std::optional<int>, std::optional<int>) {}
TerminalAccess platformTakeTerminal() { return {}; }
void platformGiveBackTerminal() {}
bool platformTerminalNeedsRepaint() { return false; }
std::size_t platformReadTerminal(char*, std::size_t) { return 0; }
void platformWriteTerminal(std::string_view) {}
TerminalSize platformTerminalSize() { return {}; }

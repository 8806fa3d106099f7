// The Windows platform's console: the console writer and the quit's
// operations, and for the game without a window a screen buffer of its own
// (the grid's bytes put with the console's own calls), its keys read as key
// events through the window's key table, and the console given back on
// every way out, Ctrl+C and closing the console included.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "screen/platform/windows/console.h"

#include "screen/platform.h"
#include "screen/platform/windows/console_screen.h"
#include "screen/platform/windows/keys.h"

namespace {

struct Found {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
};
Found found;

// Ours while the screen is taken.
HANDLE screenBuffer = INVALID_HANDLE_VALUE;
ConsoleScreenWriter screenWriter;
ConsoleWrites screenWrites;
bool handlerInstalled = false;
bool exitHookRegistered = false;

// Shared with the control handler's thread.
std::atomic<bool> keyboardTaken{false};
std::atomic<bool> screenTaken{false};
std::atomic<bool> repaintWanted{false};

void giveBack() {
  if (keyboardTaken.exchange(false)) SetConsoleMode(found.input, found.inputMode);
  if (screenTaken.exchange(false)) SetConsoleActiveScreenBuffer(found.output);
}

// Ctrl+C, Ctrl+Break, the console closing, logging off: the console goes
// back first, then Windows' own handling ends the process.
BOOL WINAPI onConsoleControl(DWORD) {
  giveBack();
  return FALSE;
}

HANDLE makeScreen() {
  HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return buffer;
  CONSOLE_CURSOR_INFO cursor{1, FALSE};
  SetConsoleCursorInfo(buffer, &cursor);
  CONSOLE_SCREEN_BUFFER_INFO info;
  screenWriter = ConsoleScreenWriter{};
  if (GetConsoleScreenBufferInfo(buffer, &info)) screenWriter.defaultAttribute = screenWriter.attribute = info.wAttributes;
  return buffer;
}

void handleKeyEvent(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return;
  DWORD state = key.dwControlKeyState;
  KeyModifiers held{(state & SHIFT_PRESSED) != 0, (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
                (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0};
  KeyAdded added = keyDownEntry(key.wVirtualKeyCode, held, key.wRepeatCount);
  // AltGr, as Ctrl+Alt, types characters; Alt alone makes system keys.
  if (!added.count && (!held.alt || held.control)) added = characterEntry(key.uChar.UnicodeChar, key.wRepeatCount);
  pushAdded(added);
}

}  // namespace

TerminalAccess platformTakeTerminal() {
  if (keyboardTaken || screenTaken) return {keyboardTaken, screenTaken};
  found = Found{};
  found.input = GetStdHandle(STD_INPUT_HANDLE);
  found.output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD outputMode = 0;
  bool keyboard = GetConsoleMode(found.input, &found.inputMode) != 0;
  bool screen = GetConsoleMode(found.output, &outputMode) != 0;
  if (!keyboard && !screen) return {};
  if (!handlerInstalled) handlerInstalled = SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
  if (!exitHookRegistered) {
    exitHookRegistered = true;
    std::atexit(platformGiveBackTerminal);
  }
  // Key by key, without echo; Ctrl+C stays the console's.
  if (keyboard && SetConsoleMode(found.input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT)) keyboardTaken = true;
  if (screen) {
    screenBuffer = makeScreen();
    if (screenBuffer != INVALID_HANDLE_VALUE && SetConsoleActiveScreenBuffer(screenBuffer)) screenTaken = true;
  }
  repaintWanted = true;
  return {keyboardTaken, screenTaken};
}

void platformGiveBackTerminal() {
  giveBack();
  // A wait on the console's keys ends.
  platformWakeDisplay();
  if (screenBuffer != INVALID_HANDLE_VALUE) CloseHandle(screenBuffer);
  screenBuffer = INVALID_HANDLE_VALUE;
  if (handlerInstalled) SetConsoleCtrlHandler(onConsoleControl, FALSE);
  handlerInstalled = false;
}

TerminalSize platformTerminalSize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE shown = screenTaken ? screenBuffer : found.output;
  if (!GetConsoleScreenBufferInfo(shown, &info)) return {};
  // The console's window onto its buffer; its font's pixels are not told.
  return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1, 0, 0};
}

HANDLE terminalKeyboard() { return keyboardTaken ? found.input : INVALID_HANDLE_VALUE; }

bool platformTerminalNeedsRepaint() { return repaintWanted.exchange(false); }

// The console's keys go straight into the key buffer: no bytes to decode.
std::size_t platformReadTerminal(char*, std::size_t) {
  if (!keyboardTaken) return 0;
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(found.input, &waiting) && waiting > 0) {
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!ReadConsoleInputW(found.input, records, 32, &count) || count == 0) break;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == KEY_EVENT) handleKeyEvent(records[i].Event.KeyEvent);
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) repaintWanted = true;
    }
  }
  return 0;
}

void platformWriteTerminal(std::string_view bytes) {
  if (!screenTaken) return;
  screenWrites.cleared = false;
  screenWrites.runs.clear();
  writeTerminalBytes(screenWriter, bytes, screenWrites);
  DWORD done = 0;
  if (screenWrites.cleared) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(screenBuffer, &info)) {
      DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
      FillConsoleOutputCharacterW(screenBuffer, L' ', cells, COORD{0, 0}, &done);
      FillConsoleOutputAttribute(screenBuffer, screenWrites.clearAttribute, cells, COORD{0, 0}, &done);
    }
  }
  for (const ConsoleRun& run : screenWrites.runs) {
    auto length = static_cast<DWORD>(run.text.size());
    WriteConsoleOutputCharacterW(screenBuffer, run.text.data(), length, COORD{run.x, run.y}, &done);
    FillConsoleOutputAttribute(screenBuffer, run.attribute, length, COORD{run.x, run.y}, &done);
  }
}

namespace {

// The console that standard output (else standard error) is, or none.
HANDLE consoleOutput() {
  static const HANDLE console = [] {
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      HANDLE handle = GetStdHandle(which);
      DWORD mode = 0;
      if (GetConsoleMode(handle, &mode)) return handle;
    }
    return INVALID_HANDLE_VALUE;
  }();
  return console;
}

bool consoleInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO& info) {
  return console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info);
}

}  // namespace

void platformWriteConsole(std::string_view bytes) {
  HANDLE console = consoleOutput();
  if (console == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(console, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void platformConsoleMoveTo(int row, int column) {
  HANDLE console = consoleOutput();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!consoleInfo(console, info) || row < 1 || column < 1) return;
  int x = column - 1, y = info.srWindow.Top + row - 1;
  if (x >= info.dwSize.X || y >= info.dwSize.Y) return;
  SetConsoleCursorPosition(console, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

void platformConsoleResize(int columns, int rows) {
  HANDLE console = consoleOutput();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!consoleInfo(console, info) || columns < 1 || rows < 1) return;
  // The buffer exactly columns x rows, no lines beyond; the window as much
  // of it as the display allows.
  COORD largest = GetLargestConsoleWindowSize(console);
  auto buffer = COORD{static_cast<SHORT>(std::min(columns, 32767)), static_cast<SHORT>(std::min(rows, 32767))};
  SHORT windowColumns = largest.X > 0 ? std::min(buffer.X, largest.X) : buffer.X;
  SHORT windowRows = largest.Y > 0 ? std::min(buffer.Y, largest.Y) : buffer.Y;
  // The window always fits in the buffer: it shrinks first, the buffer is
  // sized, and it grows last.
  SMALL_RECT shrunk{0, 0, static_cast<SHORT>(std::min<int>(info.srWindow.Right - info.srWindow.Left, windowColumns - 1)),
                    static_cast<SHORT>(std::min<int>(info.srWindow.Bottom - info.srWindow.Top, windowRows - 1))};
  SetConsoleWindowInfo(console, TRUE, &shrunk);
  SetConsoleScreenBufferSize(console, buffer);
  SMALL_RECT window{0, 0, static_cast<SHORT>(windowColumns - 1), static_cast<SHORT>(windowRows - 1)};
  SetConsoleWindowInfo(console, TRUE, &window);
}

void platformConsoleClear() {
  HANDLE console = consoleOutput();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!consoleInfo(console, info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), done = 0;
  FillConsoleOutputCharacterW(console, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(console, info.wAttributes, cells, COORD{0, 0}, &done);
  SMALL_RECT window = info.srWindow;
  window.Bottom = static_cast<SHORT>(window.Bottom - window.Top);
  window.Top = 0;
  SetConsoleWindowInfo(console, TRUE, &window);
  SetConsoleCursorPosition(console, COORD{0, 0});
  CONSOLE_CURSOR_INFO cursor;
  if (GetConsoleCursorInfo(console, &cursor) && !cursor.bVisible) {
    cursor.bVisible = TRUE;
    SetConsoleCursorInfo(console, &cursor);
  }
}

void platformConsoleSetColor(std::optional<int> foreground, std::optional<int> background) {
  HANDLE console = consoleOutput();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!consoleInfo(console, info)) return;
  // The console's attribute bits are the 16-colour scheme's: blue 1, green 2, red 4, bright 8.
  WORD attribute = info.wAttributes;
  if (foreground) attribute = static_cast<WORD>((attribute & ~0x0F) | (*foreground & 15));
  if (background) attribute = static_cast<WORD>((attribute & ~0xF0) | ((*background & 15) << 4));
  SetConsoleTextAttribute(console, attribute);
}

#include "screen/text.h"

#include <array>
#include <bit>
#include <cstring>

#include "screen/console_text.h"
#include "screen/display.h"
#include "screen/font.h"
#include "screen/print_call.h"

namespace {

constexpr int cellSize = 8;

// For each glyph row byte, 0xFF in the bytes of its set pixels (leftmost
// pixel at the lowest address), so a cell row is written with one 8-byte store.
constexpr std::array<std::uint64_t, 256> makeRowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> bytes{};
    for (int x = 0; x < 8; ++x) bytes[x] = (bits & (0x80 >> x)) ? 0xFF : 0x00;
    masks[bits] = std::bit_cast<std::uint64_t>(bytes);
  }
  return masks;
}
constexpr std::array<std::uint64_t, 256> rowMasks = makeRowMasks();

constexpr std::uint64_t repeatByte(std::uint8_t value) { return value * 0x0101010101010101ull; }

void markCellRows(ScreenState& screen, int row) {
  bool* flags = &screen.changedRows[(row - 1) * cellSize];
  for (int y = 0; y < cellSize; ++y) flags[y] = true;
}

void drawGlyph(ScreenState& screen, std::uint8_t code) {
  const TextState& text = screen.text;
  std::uint64_t foreground = repeatByte(text.foregroundColor);
  std::uint64_t background = repeatByte(text.backgroundColor);
  std::uint8_t* pixel =
      &screen.frame[(text.cursorRow - 1) * cellSize * screenWidth + (text.cursorColumn - 1) * cellSize];
  for (int y = 0; y < cellSize; ++y, pixel += screenWidth) {
    std::uint64_t mask = rowMasks[fontGlyphs[code][y]];
    std::uint64_t row = (foreground & mask) | (background & ~mask);
    std::memcpy(pixel, &row, sizeof row);
  }
  markCellRows(screen, text.cursorRow);
}

// The graphics screen as a text surface; the display lock is held.
struct ScreenSurface {
  ScreenState& screen;
  TextState& text;

  void putGlyph(std::uint8_t code) { drawGlyph(screen, code); }

  void scrollUp(int rows) {
    int top = (text.windowTop - 1) * cellSize;
    int bottom = text.windowBottom * cellSize;
    int shift = rows * cellSize;
    std::uint8_t* frame = screen.frame.data();
    std::memmove(frame + top * screenWidth, frame + (top + shift) * screenWidth,
                 static_cast<std::size_t>(bottom - top - shift) * screenWidth);
    std::memset(frame + (bottom - shift) * screenWidth, text.backgroundColor,
                static_cast<std::size_t>(shift) * screenWidth);
    markRowsChanged(top, bottom - 1);
  }
};

void printBytes(ScreenState& screen, std::string_view bytes) {
  ScreenSurface surface{screen, screen.text};
  printCall(surface, bytes);
}

void printOnConsole(std::string_view bytes) {
  if (!bytes.empty()) consolePrint(bytes);
}

// Sign or blank, then the digits; returns the length written into out.
int formatNumber(std::int64_t n, char* out) {
  char digits[20];
  int count = 0;
  std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  out[length++] = n < 0 ? '-' : ' ';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

}  // namespace

void clearScreen() {
  DisplayGuard guard(displayLock);
  if (!graphicsScreen) {
    consoleClearText();
    return;
  }
  ScreenState& screen = *graphicsScreen;
  screen.frame.fill(screen.text.backgroundColor);
  screen.changedRows.fill(true);
  homeCursor(screen.text);
}

void setTextColor(int foreground, std::optional<int> background) {
  DisplayGuard guard(displayLock);
  if (!graphicsScreen) {
    setConsoleTextColor(foreground, background);
    return;
  }
  graphicsScreen->text.foregroundColor = static_cast<std::uint8_t>(foreground & 255);
  if (background) graphicsScreen->text.backgroundColor = static_cast<std::uint8_t>(*background & 255);
}

void locateCursor(int row, int column) {
  DisplayGuard guard(displayLock);
  if (!graphicsScreen) {
    consoleLocate(row, column);
    return;
  }
  moveCursor(graphicsScreen->text, row, column);
}

void printString(std::string_view text, bool newline) {
  DisplayGuard guard(displayLock);
  if (!graphicsScreen) {
    printOnConsole(text);
    if (newline) consolePrint("\r\n");
    return;
  }
  if (!text.empty()) printBytes(*graphicsScreen, text);
  if (newline) printBytes(*graphicsScreen, "\r\n");
}

void printNumber(std::int16_t value, bool newline) {
  char buffer[16];
  int length = formatNumber(value, buffer);
  buffer[length++] = ' ';
  if (newline) {
    buffer[length++] = '\r';
    buffer[length++] = '\n';
  }
  std::string_view bytes(buffer, static_cast<std::size_t>(length));
  DisplayGuard guard(displayLock);
  if (!graphicsScreen) {
    consolePrint(bytes);
    return;
  }
  printBytes(*graphicsScreen, bytes);
}

void printCentered(std::int16_t row, std::string_view text) {
  DisplayGuard guard(displayLock);
  locateCursor(row, 21 - stringLength(text) / 2);
  printString(text, false);
}

int stringLength(std::string_view s) { return static_cast<int>(s.size()); }

std::string substring(std::string_view s, int start, int count) {
  int length = stringLength(s);
  if (start < 1 || start > length || count == 0) return {};
  int available = length - start + 1;
  int taken = count < 0 || count > available ? available : count;
  return std::string(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(taken)));
}

std::string numberToText(std::int32_t n) {
  char buffer[16];
  int length = formatNumber(n, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string trimLeft(std::string_view s) {
  auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trimRight(std::string_view s) {
  auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string repeatChar(int count, std::string_view s) {
  if (count <= 0 || s.empty()) return {};
  return std::string(static_cast<std::size_t>(count), s.front());
}

std::string blanks(int n) { return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), ' '); }

std::string concat(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a);
  joined.append(b);
  return joined;
}

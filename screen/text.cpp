/*
 * Sends the game's text operations to the live text surface and builds the strings it prints. Each
 * operation that reaches the surface holds the display lock, so the surface cannot be switched
 * halfway through. Printing and clearing also note a change for the display; moving the cursor or
 * setting colours does not. The string functions take no lock and share no state.
 */
#include "screen/text.h"

#include <charconv>

#include "screen/display_lock.h"
#include "screen/display_wake.h"
#include "screen/text_surface.h"

const TextSurface* liveTextSurface = &consoleSurface;

namespace {

// Sign or blank, then the digits; returns the length written into out (at least 21 bytes).
int formatNumber(std::int64_t n, char* out) {
  out[0] = n < 0 ? '-' : ' ';
  // Negated as unsigned, since the most negative value has no positive counterpart in its signed
  // type.
  std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  return static_cast<int>(std::to_chars(out + 1, out + 21, magnitude).ptr - out);
}

}  // namespace

void clearScreen() {
  DisplayGuard guard(displayLock);
  liveTextSurface->clear();
  noteChange();
}

void setTextColor(int foreground, std::optional<int> background) {
  DisplayGuard guard(displayLock);
  liveTextSurface->setColor(foreground, background);
}

void locateCursor(int row, int column) {
  DisplayGuard guard(displayLock);
  liveTextSurface->locate(row, column);
}

void printString(std::string_view text, bool newline) {
  DisplayGuard guard(displayLock);
  if (!text.empty()) liveTextSurface->print(text);
  if (newline) liveTextSurface->print("\r\n");
  noteChange();
}

void printNumber(std::int16_t value, bool newline) {
  // The longest text, such as -32768 with its blank, CR and LF, takes 9 bytes.
  char buffer[24];
  int length = formatNumber(value, buffer);
  buffer[length++] = ' ';
  if (newline) {
    buffer[length++] = '\r';
    buffer[length++] = '\n';
  }
  DisplayGuard guard(displayLock);
  liveTextSurface->print(std::string_view(buffer, static_cast<std::size_t>(length)));
  noteChange();
}

void printCentered(std::int16_t row, std::string_view text) {
  DisplayGuard guard(displayLock);
  // Ten bytes start at column 16. The lock is held across both calls, which take it again, so it
  // must allow re-entry by the same thread.
  locateCursor(row, 21 - stringLength(text) / 2);
  printString(text, false);
}

// Signed, so that arithmetic such as 21 - length / 2 can go below zero without wrapping.
int stringLength(std::string_view s) { return static_cast<int>(s.size()); }

std::string substring(std::string_view s, int start, int count) {
  int length = stringLength(s);
  if (start < 1 || start > length || count == 0) return {};
  int available = length - start + 1;
  // From HELLO, start 4 and count 5 leave two bytes available, giving LO.
  int taken = count < 0 || count > available ? available : count;
  return std::string(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(taken)));
}

std::string numberToText(std::int32_t n) {
  char buffer[24];
  int length = formatNumber(n, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Only spaces are trimmed, not tabs; a string of nothing but spaces becomes empty.
std::string trimLeft(std::string_view s) {
  auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trimRight(std::string_view s) {
  auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

// Three of "ab" gives "aaa"; the check for an empty s must come before front().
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

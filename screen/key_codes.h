#pragma once
// Key entries as the key buffer holds them, and the extended codes of the
// keys without a character, by the IBM PC BIOS keyboard convention. The one
// table that the window, the terminal's key decoder and the replay script use.
#include <array>
#include <optional>

// A key entry: a character code 0..255, or extendedKey(code) for code 1..255.
constexpr int extendedKey(int code) { return 256 + code; }

// The characters of keys that have no printable one.
constexpr int escKey = 27;
constexpr int enterKey = 13;
constexpr int backspaceKey = 8;
constexpr int tabKey = 9;
// What the window's close button adds.
constexpr int closeKey = extendedKey(107);
// Shift+Tab.
constexpr int backTabKey = extendedKey(15);

// The keys without a character. keypadCenter is keypad 5 with Num Lock off.
enum class NamedKey {
  up, down, left, right, home, end, pageUp, pageDown, insert, del, keypadCenter,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

// The function key F(number), 1..12.
constexpr NamedKey functionKey(int number) { return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + number - 1); }

struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// The entries one event gives, oldest first; past its room the rest are dropped.
struct KeyEntries {
  std::array<int, 40> entries{};
  int count = 0;
  void add(int entry) {
    if (count < static_cast<int>(entries.size())) entries[count++] = entry;
  }
};

// The entry of a key pressed with the modifiers: Ctrl's code wins over
// Shift's; Alt combinations are system keys and F10 is one too, so they give
// 0, no entry.
int namedKeyEntry(NamedKey key, KeyModifiers modifiers = {});

// A key press by the rules every platform follows, from what its own tables
// found: fixedCharacter (Esc, Enter, Backspace or Tab, else 0) whatever else
// is held; with Ctrl a letter (either case, else 0) as 1 to 26; a key without
// a character by namedKeyEntry. 0 for anything else, and for Alt combinations.
int pressEntry(int fixedCharacter, std::optional<NamedKey> named, char letter, KeyModifiers modifiers);

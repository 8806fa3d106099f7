// The Win32 key messages and console key events through the key table.
#include "screen/platform/windows/keys.h"

#include <gtest/gtest.h>

#include "screen/key_codes.h"

namespace {

constexpr KeyModifiers none{};
constexpr KeyModifiers shift{true, false, false};
constexpr KeyModifiers control{false, true, false};
constexpr KeyModifiers alt{false, false, true};
// Windows reports AltGr as Ctrl and Alt together, so Ctrl alone must be told from Ctrl with Alt:
// '@' typed with AltGr still counts as a character.
constexpr KeyModifiers altGr{false, true, true};

// A message's lParam with its repeat count.
LPARAM repeated(int count) { return static_cast<LPARAM>(count); }

// One key message, the modifiers held with it and the entry it must add.
struct Message {
  const char* what;
  UINT message;
  WPARAM wParam;
  KeyModifiers held;
  int entry;  // 0: adds nothing
};

// One key press can bring both WM_KEYDOWN and WM_CHAR, and only one of them may add the entry, or
// the key would count twice. Plain characters come from WM_CHAR, so 'P' going down adds nothing;
// Esc, Enter and Ctrl with a letter come from WM_KEYDOWN, so their characters add nothing.
TEST(WindowsKeys, MessagesGiveTheEntriesOfTheKeyTable) {
  // Ctrl with a letter gives its place in the alphabet, 1 for A and 26 for Z. A WM_CHAR character
  // is turned into its code page 437 code, 0xE9 into 0x82; one without a code there, such as the
  // euro sign 0x20AC, adds nothing, nor does half of a surrogate pair.
  const Message cases[] = {
      {"Up", WM_KEYDOWN, VK_UP, none, extendedKey(72)},
      {"F1", WM_KEYDOWN, VK_F1, none, extendedKey(59)},
      {"Shift+F1", WM_KEYDOWN, VK_F1, shift, extendedKey(84)},
      {"Ctrl+Left", WM_KEYDOWN, VK_LEFT, control, extendedKey(115)},
      {"Shift+Home is Home", WM_KEYDOWN, VK_HOME, shift, extendedKey(71)},
      {"F12", WM_KEYDOWN, VK_F12, none, extendedKey(134)},
      {"keypad 5, Num Lock off", WM_KEYDOWN, VK_CLEAR, none, extendedKey(76)},
      {"keypad 3, Num Lock off", WM_KEYDOWN, VK_NEXT, none, extendedKey(81)},
      {"Esc", WM_KEYDOWN, VK_ESCAPE, none, escKey},
      {"Enter", WM_KEYDOWN, VK_RETURN, none, enterKey},
      {"Ctrl+Enter is Enter", WM_KEYDOWN, VK_RETURN, control, enterKey},
      {"Backspace", WM_KEYDOWN, VK_BACK, none, backspaceKey},
      {"Shift+Tab is Tab", WM_KEYDOWN, VK_TAB, shift, tabKey},
      {"Ctrl+A", WM_KEYDOWN, 'A', control, 1},
      {"Ctrl+Z", WM_KEYDOWN, 'Z', control, 26},
      {"a key with a character adds it as WM_CHAR", WM_KEYDOWN, 'P', none, 0},
      {"keypad 3, Num Lock on, as WM_CHAR", WM_KEYDOWN, VK_NUMPAD3, none, 0},
      // Ctrl makes a cursor key of a keypad digit, with Num Lock on too.
      {"Ctrl+keypad 1, Num Lock on", WM_KEYDOWN, VK_NUMPAD1, control, extendedKey(117)},
      {"Ctrl+keypad 5, Num Lock on", WM_KEYDOWN, VK_NUMPAD5, control, extendedKey(143)},
      {"Ctrl+keypad period, Num Lock on", WM_KEYDOWN, VK_DECIMAL, control, extendedKey(147)},
      {"Shift alone", WM_KEYDOWN, VK_SHIFT, shift, 0},
      {"Caps Lock", WM_KEYDOWN, VK_CAPITAL, none, 0},
      {"Num Lock", WM_KEYDOWN, VK_NUMLOCK, none, 0},
      {"F10", WM_SYSKEYDOWN, VK_F10, none, 0},
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, alt, 0},
      {"AltGr+Up is an Alt combination", WM_KEYDOWN, VK_UP, altGr, 0},
      {"p", WM_CHAR, 'p', none, 'p'},
      {"P with Caps Lock", WM_CHAR, 'P', none, 'P'},
      {"3 from the keypad", WM_CHAR, '3', none, '3'},
      {"e acute in code page 437", WM_CHAR, 0xE9, none, 0x82},
      {"AltGr+E: the euro sign has no code", WM_CHAR, 0x20AC, altGr, 0},
      {"AltGr+Q on a German layout", WM_CHAR, '@', altGr, '@'},
      {"the Ctrl+A character comes from the key", WM_CHAR, 1, control, 0},
      {"Ctrl+Enter's line feed", WM_CHAR, 10, control, 0},
      {"Ctrl+Backspace's DEL", WM_CHAR, 0x7F, control, 0},
      {"Esc's character", WM_CHAR, 27, none, 0},
      {"a high surrogate", WM_CHAR, 0xD83D, none, 0},
      {"Alt+P", WM_SYSCHAR, 'p', alt, 0},
      {"a key going up", WM_KEYUP, VK_UP, none, 0},
  };
  for (const Message& c : cases) {
    KeyAdded added = keyMessageEntry(c.message, c.wParam, repeated(1), c.held);
    // For a row that adds nothing only the count is checked; the entry returned with it is left
    // open. EXPECT lets the remaining rows run after a failure.
    if (c.entry) {
      EXPECT_EQ(added.entry, c.entry) << c.what;
      EXPECT_EQ(added.count, 1) << c.what;
    } else {
      EXPECT_EQ(added.count, 0) << c.what;
    }
  }
}

// Windows can fold several repeats of a held key into one message, with their number in the low 16
// bits of lParam. Both ways in, key and character, have to pass it on.
TEST(WindowsKeys, AutoRepeatCountsGiveThatManyEntries) {
  EXPECT_EQ(keyMessageEntry(WM_KEYDOWN, VK_DOWN, repeated(5), none).count, 5);
  EXPECT_EQ(keyMessageEntry(WM_CHAR, 'x', repeated(3), none).count, 3);
  // The previous-state and transition bits do not count as repeats.
  EXPECT_EQ(keyMessageEntry(WM_CHAR, 'x', repeated(2) | (1 << 30), none).count, 2);
  // A count of zero adds nothing; it isn't raised to one.
  EXPECT_EQ(keyMessageEntry(WM_CHAR, 'x', repeated(0), none).count, 0);
}

}  // namespace

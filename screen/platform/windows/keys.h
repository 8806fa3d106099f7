#pragma once
// Windows' key messages (and the console's key events, which carry the same
// virtual keys and characters) turned into key entries by the one key table.
// Pure but for pushAdded: tests feed it messages.
#include <windows.h>

#include "screen/key_codes.h"

// What one message adds: count times the entry (none when count is 0).
struct KeyAdded {
  int entry = 0;
  int count = 0;
};

// A key going down: the keys without a character, the control characters
// (Esc, Enter, Backspace, Tab), Ctrl with a letter and Ctrl with a keypad
// digit (a cursor key, Num Lock on or off). Everything else comes as its
// character. Alt combinations add nothing.
// held: the modifiers when the key went down; AltGr is Ctrl+Alt on Windows.
KeyAdded keyDownEntry(WPARAM virtualKey, KeyModifiers held, int repeats);

// A typed UTF-16 unit as a code page 437 character; control characters and
// what code page 437 has no form of add nothing.
KeyAdded characterEntry(WPARAM unit, int repeats);

// WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR or WM_SYSCHAR; other messages add nothing.
KeyAdded keyMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers held);

// The modifiers as the thread's key state shows them now.
KeyModifiers heldKeysNow();

// Into the key buffer: the entry count times.
void pushAdded(KeyAdded added);

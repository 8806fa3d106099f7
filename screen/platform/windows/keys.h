#pragma once
// Windows' key messages (and the console's key events, which carry the same
// virtual keys and characters) turned into key entries by the one key table.
// Pure: tests feed it messages.
#include <windows.h>

// The modifiers held when the key went down.
struct HeldKeys {
  bool shift = false;
  bool control = false;
  // Alt, also as half of AltGr (which Windows reports as Ctrl+Alt).
  bool alt = false;
};

// What one message adds: count times the entry (none when count is 0).
struct KeyAdded {
  int entry = 0;
  int count = 0;
};

// A key going down: the keys without a character, the control characters
// (Esc, Enter, Backspace, Tab), Ctrl with a letter and Ctrl with a keypad
// digit (a cursor key, Num Lock on or off). Everything else comes as its
// character. Alt combinations add nothing.
KeyAdded keyDownEntry(WPARAM virtualKey, HeldKeys held, int repeats);

// A typed UTF-16 unit as a code page 437 character; control characters and
// what code page 437 has no form of add nothing.
KeyAdded characterEntry(WPARAM unit, int repeats);

// WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR or WM_SYSCHAR; other messages add nothing.
KeyAdded keyMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, HeldKeys held);

// The modifiers as the thread's key state shows them now.
HeldKeys heldKeysNow();

#pragma once
// The page's key presses (KeyboardEvent) turned into key entries by the same
// rules as the SDL2 window's (sdl_keys.h), through the one key table. Pure:
// no browser calls, so made-up events test it natively.
#include <string_view>

#include "screen/key_codes.h"

// What the page hands over of one keydown event; releases add nothing.
struct BrowserKeyDown {
  // KeyboardEvent.key in UTF-8: a character ("a", "6", "é") or a key's name
  // ("ArrowUp", "F1", "Dead").
  std::string_view key;
  // KeyboardEvent.code: the physical key ("KeyA", "Numpad1").
  std::string_view code;
  bool shift = false;
  bool control = false;
  bool alt = false;
  // getModifierState("AltGraph"): characters typed with AltGr count.
  bool altGraph = false;
  bool meta = false;
};

// The entries of one press, oldest first: a key's value may hold a few
// characters (a base and its combining marks).
KeyEntries translateBrowserKey(const BrowserKeyDown& press);

// A press with its modifiers packed as the page packs them: Shift 1, Ctrl 2,
// Alt 4, AltGr 8, the system key 16.
BrowserKeyDown browserKeyDown(std::string_view key, std::string_view code, int modifiers);

#pragma once
// Key events of the SDL2 window turned into key entries, following the IBM PC
// BIOS keyboard convention. Pure: no SDL calls, so synthetic events test it.
#include <SDL2/SDL.h>

#include "screen/key_codes.h"

// What translation remembers from one event to the next.
struct KeyTranslation {
  // Whether the text event right after the last key press counts.
  bool textAllowed = true;
  // The last key press was made with AltGr (Right Alt without Left Alt).
  bool altGr = false;
  // The unmodified key of the last press, to tell AltGr characters from Alt.
  SDL_Keycode downKey = 0;
  // A keypad key's cursor code, held back until it is known that no digit follows.
  int pendingEntry = 0;
};

// Entries for one window event (key press, release or text).
KeyEntries translateKeyEvent(KeyTranslation& state, const SDL_Event& event);

// Entries still held back; call after the last event of a batch.
KeyEntries finishKeyEvents(KeyTranslation& state);


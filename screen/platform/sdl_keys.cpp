/*
 * Turns SDL key and text events into key entries. Keys without a character, control characters and
 * Ctrl combinations are entered at the key-down, while ordinary characters wait for the text event
 * that follows it. KeyTranslation carries what the key-down decided over to that text, so events
 * must be passed in the order they came, with the same state. A keypad key is held back until the
 * next event shows whether it typed a digit, and finishKeyEvents releases one still held when no
 * event follows.
 */
#include "screen/platform/sdl_keys.h"

#include <cstring>

#include "screen/code_page.h"
#include "screen/input.h"

namespace {

// A key without a character: its code alone, with Shift and with Ctrl.
struct ExtendedKey {
  SDL_Scancode scancode;
  int plain, shifted, control;
};

// Cursor keys have the same code with Shift as without; function keys have three codes. F10 is
// absent because handleKeyDown returns before the lookup.
constexpr ExtendedKey extendedKeys[] = {
    {SDL_SCANCODE_UP, 72, 72, 141},        {SDL_SCANCODE_DOWN, 80, 80, 145},
    {SDL_SCANCODE_LEFT, 75, 75, 115},      {SDL_SCANCODE_RIGHT, 77, 77, 116},
    {SDL_SCANCODE_HOME, 71, 71, 119},      {SDL_SCANCODE_END, 79, 79, 117},
    {SDL_SCANCODE_PAGEUP, 73, 73, 132},    {SDL_SCANCODE_PAGEDOWN, 81, 81, 118},
    {SDL_SCANCODE_INSERT, 82, 82, 146},    {SDL_SCANCODE_DELETE, 83, 83, 147},
    {SDL_SCANCODE_F1, 59, 84, 94},         {SDL_SCANCODE_F2, 60, 85, 95},
    {SDL_SCANCODE_F3, 61, 86, 96},         {SDL_SCANCODE_F4, 62, 87, 97},
    {SDL_SCANCODE_F5, 63, 88, 98},         {SDL_SCANCODE_F6, 64, 89, 99},
    {SDL_SCANCODE_F7, 65, 90, 100},        {SDL_SCANCODE_F8, 66, 91, 101},
    {SDL_SCANCODE_F9, 67, 92, 102},        {SDL_SCANCODE_F11, 133, 135, 137},
    {SDL_SCANCODE_F12, 134, 136, 138},
    // The keypad with Num Lock off acts as the grey keys, keypad 5 included.
    {SDL_SCANCODE_KP_8, 72, 72, 141},      {SDL_SCANCODE_KP_2, 80, 80, 145},
    {SDL_SCANCODE_KP_4, 75, 75, 115},      {SDL_SCANCODE_KP_6, 77, 77, 116},
    {SDL_SCANCODE_KP_7, 71, 71, 119},      {SDL_SCANCODE_KP_1, 79, 79, 117},
    {SDL_SCANCODE_KP_9, 73, 73, 132},      {SDL_SCANCODE_KP_3, 81, 81, 118},
    {SDL_SCANCODE_KP_0, 82, 82, 146},      {SDL_SCANCODE_KP_PERIOD, 83, 83, 147},
    {SDL_SCANCODE_KP_5, 76, 76, 143},
};

const ExtendedKey* findExtended(SDL_Scancode scancode) {
  for (const ExtendedKey& key : extendedKeys) {
    if (key.scancode == scancode) return &key;
  }
  return nullptr;
}

bool isKeypadDigit(SDL_Scancode s) {
  // SDL numbers the keypad 1 to 9 and then 0, so KP_0 is the upper end of the range.
  return (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) || s == SDL_SCANCODE_KP_PERIOD;
}

// Keys that add nothing when pressed alone.
bool isModifierOrLock(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE: case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// Keys whose code does not depend on the layout's text.
int controlCharacter(SDL_Keycode key) {
  // 0 stands for no such key, which lets the caller test and use the result in one step.
  switch (key) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: return 0;
  }
}

void addText(KeyEntries& out, const char* text) {
  auto bytes = reinterpret_cast<const unsigned char*>(text);
  int length = static_cast<int>(std::strlen(text));
  for (int i = 0; i < length;) {
    Utf8Character typed = decodeUtf8(bytes + i, length - i);
    if (typed.length == 0) return;  // cut short: no character
    i += typed.length;
    // Characters that code page 437 lacks and malformed bytes are skipped, and the rest of the
    // text still counts.
    int code = typed.valid ? codePage437OfUnicode(typed.character) : -1;
    if (code > 0) out.add(code);
  }
}

void handleKeyDown(KeyTranslation& state, const SDL_KeyboardEvent& key, KeyEntries& out) {
  const SDL_Keysym& sym = key.keysym;
  Uint16 mod = sym.mod;
  // Text is refused until a branch below allows it, so a key that returns early also has its text
  // dropped.
  state.textAllowed = false;
  state.altGr = false;
  state.downKey = sym.sym;
  if (isModifierOrLock(sym.scancode) || sym.scancode == SDL_SCANCODE_F10) return;
  // Alt combinations are system keys; only AltGr's characters come through.
  if (mod & KMOD_LALT) return;
  // Tested ahead of Ctrl, because Windows reports AltGr as Ctrl and Alt together and its
  // characters would otherwise be taken for Ctrl combinations.
  if (mod & (KMOD_RALT | KMOD_MODE)) {
    state.altGr = true;
    state.textAllowed = true;
    return;
  }
  bool control = mod & KMOD_CTRL;
  bool shift = mod & KMOD_SHIFT;
  if (int c = controlCharacter(sym.sym)) {
    out.add(c);
    return;
  }
  const ExtendedKey* extended = findExtended(sym.scancode);
  if (control) {
    // Ctrl+A to Ctrl+Z give 1 to 26: for C, 99 - 97 + 1 = 3. The keycode is used, so the layout's
    // letter counts. Other Ctrl keys outside the table add nothing.
    if (sym.sym >= SDLK_a && sym.sym <= SDLK_z) out.add(static_cast<int>(sym.sym - SDLK_a) + 1);
    else if (extended) out.add(extendedKey(extended->control));
    return;
  }
  // Keypad 8 holds the entry for 72. If the text "8" follows, the held entry is dropped and the
  // digit is added; any other event adds the held entry.
  if (extended && isKeypadDigit(sym.scancode)) {
    // Num Lock and Shift decide between digit and cursor key; the text shows which.
    state.pendingEntry = extendedKey(shift ? extended->shifted : extended->plain);
    state.textAllowed = true;
    return;
  }
  if (extended) {
    out.add(extendedKey(shift ? extended->shifted : extended->plain));
    return;
  }
  state.textAllowed = true;
}

void handleText(KeyTranslation& state, const char* text, KeyEntries& out) {
  bool allowed = state.textAllowed;
  // A refusal covers one text event only; text that arrives with no key-down before it is let
  // through.
  state.textAllowed = true;
  if (!allowed) return;
  if (state.altGr) {
    state.altGr = false;
    // Right Alt on a layout without AltGr types the key's own character: an Alt combination.
    auto first = static_cast<unsigned char>(text[0]);
    // Only a single byte can be the key's own character. Right Alt+Q giving "q" equals downKey and
    // is dropped; AltGr+Q giving "@" differs and is added, and a multi-byte character such as "€"
    // skips the test.
    if (first && !text[1]) {
      SDL_Keycode lower = first >= 'A' && first <= 'Z' ? first + 32 : first;
      if (lower == state.downKey) return;
    }
  }
  addText(out, text);
}

}  // namespace

KeyEntries translateKeyEvent(KeyTranslation& state, const SDL_Event& event) {
  KeyEntries out;
  if (event.type == SDL_TEXTINPUT) {
    if (state.pendingEntry) state.pendingEntry = 0;  // the keypad key typed a digit
    handleText(state, event.text.text, out);
    return out;
  }
  // The held keypad entry goes out ahead of whatever this event adds, which keeps the entries in
  // typing order.
  if (state.pendingEntry) {
    out.add(state.pendingEntry);
    state.pendingEntry = 0;
  }
  state.textAllowed = true;
  state.altGr = false;
  if (event.type == SDL_KEYDOWN) handleKeyDown(state, event.key, out);
  return out;
}

// Without this call a keypad cursor key would stay held until some later event arrived. Clearing
// the entry keeps it from being added twice.
KeyEntries finishKeyEvents(KeyTranslation& state) {
  KeyEntries out;
  if (state.pendingEntry) out.add(state.pendingEntry);
  state.pendingEntry = 0;
  return out;
}

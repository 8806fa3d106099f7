/*
 * Turns SDL key presses and the text events that follow them into key entries. A press gives its
 * entry at once, gives none, or leaves the character to the next text event; KeyTranslation
 * carries that choice from one call to the next. Events must therefore come in the order SDL
 * delivers them, and finishKeyEvents must end each batch.
 */
#include "screen/platform/desktop/sdl_keys.h"

#include <optional>

#include "screen/code_page.h"
#include "screen/key_codes.h"

namespace {

// The keys without a character; the keypad with Num Lock off acts as the
// grey keys, keypad 5 included.
struct ScancodeKey {
  SDL_Scancode scancode;
  NamedKey key;
};

// F10 has no row, and handleKeyDown returns on it before any lookup.
constexpr ScancodeKey namedKeys[] = {
    {SDL_SCANCODE_UP, NamedKey::up},         {SDL_SCANCODE_DOWN, NamedKey::down},
    {SDL_SCANCODE_LEFT, NamedKey::left},     {SDL_SCANCODE_RIGHT, NamedKey::right},
    {SDL_SCANCODE_HOME, NamedKey::home},     {SDL_SCANCODE_END, NamedKey::end},
    {SDL_SCANCODE_PAGEUP, NamedKey::pageUp}, {SDL_SCANCODE_PAGEDOWN, NamedKey::pageDown},
    {SDL_SCANCODE_INSERT, NamedKey::insert}, {SDL_SCANCODE_DELETE, NamedKey::del},
    {SDL_SCANCODE_F1, NamedKey::f1},         {SDL_SCANCODE_F2, NamedKey::f2},
    {SDL_SCANCODE_F3, NamedKey::f3},         {SDL_SCANCODE_F4, NamedKey::f4},
    {SDL_SCANCODE_F5, NamedKey::f5},         {SDL_SCANCODE_F6, NamedKey::f6},
    {SDL_SCANCODE_F7, NamedKey::f7},         {SDL_SCANCODE_F8, NamedKey::f8},
    {SDL_SCANCODE_F9, NamedKey::f9},         {SDL_SCANCODE_F11, NamedKey::f11},
    {SDL_SCANCODE_F12, NamedKey::f12},
    {SDL_SCANCODE_KP_8, NamedKey::up},       {SDL_SCANCODE_KP_2, NamedKey::down},
    {SDL_SCANCODE_KP_4, NamedKey::left},     {SDL_SCANCODE_KP_6, NamedKey::right},
    {SDL_SCANCODE_KP_7, NamedKey::home},     {SDL_SCANCODE_KP_1, NamedKey::end},
    {SDL_SCANCODE_KP_9, NamedKey::pageUp},   {SDL_SCANCODE_KP_3, NamedKey::pageDown},
    {SDL_SCANCODE_KP_0, NamedKey::insert},   {SDL_SCANCODE_KP_PERIOD, NamedKey::del},
    {SDL_SCANCODE_KP_5, NamedKey::keypadCenter},
};

std::optional<NamedKey> namedKeyOf(SDL_Scancode scancode) {
  for (const ScancodeKey& named : namedKeys) {
    if (named.scancode == scancode) return named.key;
  }
  return std::nullopt;
}

bool isKeypadDigit(SDL_Scancode s) {
  // The range works because SDL numbers the keypad 1 to 9 and then 0, so KP_0 is the upper end.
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
  // 0 means that the key has no such code.
  switch (key) {
    case SDLK_ESCAPE: return escKey;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return enterKey;
    case SDLK_BACKSPACE: return backspaceKey;
    case SDLK_TAB: return tabKey;
    default: return 0;
  }
}

void addText(KeyEntries& out, const char* text) {
  // A UTF-8 character takes at least one byte, so the text of one event cannot hold more
  // characters than this array has places.
  int codes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
  int count = codePage437OfText(text, codes, SDL_TEXTINPUTEVENT_TEXT_SIZE);
  for (int i = 0; i < count; ++i) out.add(codes[i]);
}

void handleKeyDown(KeyTranslation& state, const SDL_KeyboardEvent& key, KeyEntries& out) {
  const SDL_Keysym& sym = key.keysym;
  Uint16 mod = sym.mod;
  state.textAllowed = false;
  state.altGr = false;
  state.downKey = sym.sym;
  if (isModifierOrLock(sym.scancode) || sym.scancode == SDL_SCANCODE_F10) return;
  // Alt combinations are system keys; only AltGr's characters come through.
  if (mod & KMOD_LALT) return;
  // Left Alt has already returned, so both Alt keys together give nothing. Here the entry waits
  // for the text, which handleText checks against downKey.
  if (mod & (KMOD_RALT | KMOD_MODE)) {
    state.altGr = true;
    state.textAllowed = true;
    return;
  }
  KeyModifiers held{.shift = (mod & KMOD_SHIFT) != 0, .control = (mod & KMOD_CTRL) != 0};
  std::optional<NamedKey> named = namedKeyOf(sym.scancode);
  // With Ctrl held there is no digit to wait for, so the key goes on to pressEntry below.
  if (!held.control && named && isKeypadDigit(sym.scancode)) {
    // Num Lock and Shift decide between digit and cursor key; the text shows which.
    state.pendingEntry = namedKeyEntry(*named, held);
    state.textAllowed = true;
    return;
  }
  char letter = sym.sym >= SDLK_a && sym.sym <= SDLK_z ? static_cast<char>(sym.sym) : 0;
  // Anything else comes as text, but for Ctrl combinations.
  if (int entry = pressEntry(controlCharacter(sym.sym), named, letter, held)) out.add(entry);
  else if (!held.control) state.textAllowed = true;
}

void handleText(KeyTranslation& state, const char* text, KeyEntries& out) {
  bool allowed = state.textAllowed;
  // A refusal covers one text event only; further text without a key press in between gets
  // through.
  state.textAllowed = true;
  if (!allowed) return;
  if (state.altGr) {
    state.altGr = false;
    // Right Alt on a layout without AltGr types the key's own character: an Alt combination.
    auto first = static_cast<unsigned char>(text[0]);
    // Only a single byte can be the key's own character. Right Alt+Q giving "Q" is 81 + 32 = 113,
    // equal to downKey 'q', and is dropped; where the layout gives "@", it differs and is added.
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
    // Keypad 8 leaves the code for up pending: if the text "8" follows, that code is discarded and
    // the digit added instead.
    if (state.pendingEntry) state.pendingEntry = 0;  // the keypad key typed a digit
    handleText(state, event.text.text, out);
    return out;
  }
  if (state.pendingEntry) {
    // Added before this event's own entry, so that keys stay in the order typed.
    out.add(state.pendingEntry);
    state.pendingEntry = 0;
  }
  // Any event other than text, a key release included, ends what the last press had set.
  state.textAllowed = true;
  state.altGr = false;
  if (event.type == SDL_KEYDOWN) handleKeyDown(state, event.key, out);
  return out;
}

// Without this call, a keypad cursor key at the end of a batch would wait for the next event.
KeyEntries finishKeyEvents(KeyTranslation& state) {
  KeyEntries out;
  if (state.pendingEntry) out.add(state.pendingEntry);
  state.pendingEntry = 0;
  return out;
}

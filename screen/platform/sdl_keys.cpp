#include "screen/platform/sdl_keys.h"

#include <cstring>

#include "screen/input.h"

namespace {

// Unicode characters of the code page 437 bytes 0x80..0xFF.
constexpr char32_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A key without a character: its code alone, with Shift and with Ctrl.
struct ExtendedKey {
  SDL_Scancode scancode;
  int plain, shifted, control;
};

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
  std::size_t length = std::strlen(text);
  std::size_t i = 0;
  while (i < length) {
    unsigned char lead = bytes[i];
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= length) {
      ++i;  // a stray or truncated byte stands for no character
      continue;
    }
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = bytes[i + k];
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    i += valid ? extra + 1 : 1;
    if (!valid) continue;
    int code = codePage437FromUnicode(c);
    if (code > 0) out.add(code);
  }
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
    if (sym.sym >= SDLK_a && sym.sym <= SDLK_z) out.add(static_cast<int>(sym.sym - SDLK_a) + 1);
    else if (extended) out.add(extendedKey(extended->control));
    return;
  }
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
  state.textAllowed = true;
  if (!allowed) return;
  if (state.altGr) {
    state.altGr = false;
    // Right Alt on a layout without AltGr types the key's own character: an Alt combination.
    auto first = static_cast<unsigned char>(text[0]);
    if (first && !text[1]) {
      SDL_Keycode lower = first >= 'A' && first <= 'Z' ? first + 32 : first;
      if (lower == state.downKey) return;
    }
  }
  addText(out, text);
}

}  // namespace

int codePage437FromUnicode(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<int>(c);
  for (int i = 0; i < 128; ++i) {
    if (upperHalf[i] == c) return 0x80 + i;
  }
  return -1;
}

KeyEntries translateKeyEvent(KeyTranslation& state, const SDL_Event& event) {
  KeyEntries out;
  if (event.type == SDL_TEXTINPUT) {
    if (state.pendingEntry) state.pendingEntry = 0;  // the keypad key typed a digit
    handleText(state, event.text.text, out);
    return out;
  }
  if (state.pendingEntry) {
    out.add(state.pendingEntry);
    state.pendingEntry = 0;
  }
  state.textAllowed = true;
  state.altGr = false;
  if (event.type == SDL_KEYDOWN) handleKeyDown(state, event.key, out);
  return out;
}

KeyEntries finishKeyEvents(KeyTranslation& state) {
  KeyEntries out;
  if (state.pendingEntry) out.add(state.pendingEntry);
  state.pendingEntry = 0;
  return out;
}

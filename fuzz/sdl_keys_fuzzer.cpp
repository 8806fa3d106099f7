// The window's key translation over made-up SDL events: presses, releases and
// text in any order, with any scancode, key code, modifiers and text. Every
// entry is a character or an extended code, and no event gives more than it
// can: a press its own key and one held back, a text event a key per byte.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "screen/platform/desktop/sdl_keys.h"

namespace {

void checkEntries(const KeyEntries& got, int most) {
  require(got.count >= 0 && got.count <= most, "an event gives at most what it can");
  for (int i = 0; i < got.count; ++i) require(isEntry(got.entries[i]), "an entry is 0-255 or 257-511");
}

// The keys the translation treats apart, so that most events hit one of them.
constexpr SDL_Scancode scancodes[] = {
    SDL_SCANCODE_A, SDL_SCANCODE_Z, SDL_SCANCODE_1, SDL_SCANCODE_0, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE,
    SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_SPACE, SDL_SCANCODE_F1, SDL_SCANCODE_F10,
    SDL_SCANCODE_F12, SDL_SCANCODE_INSERT, SDL_SCANCODE_HOME, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_DELETE,
    SDL_SCANCODE_END, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN,
    SDL_SCANCODE_UP, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_5,
    SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT,
    SDL_SCANCODE_RALT, SDL_SCANCODE_MODE, SDL_SCANCODE_CAPSLOCK,
};

constexpr Uint16 modifiers[] = {
    KMOD_NONE, KMOD_LSHIFT, KMOD_RSHIFT, KMOD_LCTRL, KMOD_RCTRL, KMOD_LALT, KMOD_RALT, KMOD_MODE, KMOD_NUM,
    KMOD_CAPS, KMOD_LCTRL | KMOD_LSHIFT, KMOD_RALT | KMOD_LCTRL, KMOD_NUM | KMOD_LSHIFT,
};

SDL_Scancode scancodeOf(FuzzInput& input) {
  std::uint8_t pick = input.byte();
  if (pick < 128) return scancodes[pick % (sizeof scancodes / sizeof scancodes[0])];
  return static_cast<SDL_Scancode>(input.word() % SDL_NUM_SCANCODES);
}

SDL_Keycode keycodeOf(FuzzInput& input, SDL_Scancode scancode) {
  std::uint8_t pick = input.byte();
  if (pick < 96) return SDL_SCANCODE_TO_KEYCODE(scancode);
  if (pick < 192) return pick - 96 + 32;  // the layout's character: ' ' to DEL
  return static_cast<SDL_Keycode>(input.word());
}

Uint16 modifiersOf(FuzzInput& input) {
  std::uint8_t pick = input.byte();
  if (pick < 192) return modifiers[pick % (sizeof modifiers / sizeof modifiers[0])];
  return static_cast<Uint16>(input.word());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{data, size};
  KeyTranslation state;
  while (!input.empty()) {
    SDL_Event event{};
    int most = 1;  // a key held back by the event before
    switch (input.byte() % 4) {
      case 0:
      case 1: {
        const bool down = input.flag();
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.type = event.type;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = input.flag();
        event.key.keysym.scancode = scancodeOf(input);
        event.key.keysym.sym = keycodeOf(input, event.key.keysym.scancode);
        event.key.keysym.mod = modifiersOf(input);
        if (down) most = 2;
        break;
      }
      case 2: {
        event.type = SDL_TEXTINPUT;
        event.text.type = SDL_TEXTINPUT;
        // SDL ends the text with a NUL inside its 32 bytes.
        const std::string text = input.text(SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        std::memcpy(event.text.text, text.data(), text.size());
        most = static_cast<int>(std::strlen(event.text.text));
        break;
      }
      default:
        // Anything else the window sees: it may only let a held-back key go.
        event.type = SDL_WINDOWEVENT + input.byte();
        break;
    }
    checkEntries(translateKeyEvent(state, event), most);
    require(state.pendingEntry == 0 || isEntry(state.pendingEntry), "a held-back key is an entry");
    if (input.byte() < 16) checkEntries(finishKeyEvents(state), 1);
  }
  checkEntries(finishKeyEvents(state), 1);
  checkEntries(finishKeyEvents(state), 0);
  return 0;
}

/*
 * Feeds hand-built SDL events to translateKeyEvent and finishKeyEvents and compares the key
 * entries that come out with the expected list. press builds the events of one keystroke,
 * operator+ joins keystrokes into a longer batch, and translate runs a whole batch through a
 * single KeyTranslation, so that what one event leaves in the state can act on the next. Mixed
 * cases go through the tables of expectCases, while the grey, function and keypad keys are looped
 * over with several sets of modifiers.
 */
#include "screen/platform/desktop/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/input.h"
#include "screen/key_codes.h"

namespace {

using Events = std::vector<SDL_Event>;
using Entries = std::vector<int>;

// Modifiers are given with the event itself, so a case needs no separate press of Shift or Ctrl
// before it.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode key, Uint16 mod, bool repeat) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event textEvent(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.type = SDL_TEXTINPUT;
  // At most size - 1 bytes are copied into the zeroed event, so the text stays terminated; a
  // longer text would be cut short, possibly inside a UTF-8 character.
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

// A press and release as X11 reports it: the key, the text it typed (if any), the release.
Events press(SDL_Scancode scancode, SDL_Keycode key, Uint16 mod = 0, const char* text = nullptr) {
  Events events{keyEvent(SDL_KEYDOWN, scancode, key, mod, false)};
  // A null text means that the key typed nothing, and no text event is put between press and
  // release.
  if (text) events.push_back(textEvent(text));
  events.push_back(keyEvent(SDL_KEYUP, scancode, key, mod, false));
  return events;
}

// The left batch is taken by value and extended, so neither operand changes; the order of the
// keystrokes is the order of the operands.
Events operator+(Events a, const Events& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The state starts fresh on every call, so a case that tests what one key leaves behind for the
// next must hold both keys in one batch. One event may yield no entry, one or several; they are
// appended in order.
Entries translate(const Events& events) {
  KeyTranslation state;
  Entries result;
  auto take = [&](const KeyEntries& entries) {
    for (int i = 0; i < entries.count; ++i) result.push_back(entries.entries[i]);
  };
  for (const SDL_Event& event : events) take(translateKeyEvent(state, event));
  // Must come after the last event: entries handed out only at the end of a batch would otherwise
  // be missing from the result.
  take(finishKeyEvents(state));
  return result;
}

struct Case {
  const char* name;
  Events events;
  // Empty when the events must add nothing.
  Entries expected;
};

// These are left-hand keys, apart from altGr, which is the right Alt bit. Cases for the right
// Shift or Ctrl name KMOD_RSHIFT or KMOD_RCTRL themselves.
constexpr Uint16 shift = KMOD_LSHIFT;
constexpr Uint16 ctrl = KMOD_LCTRL;
constexpr Uint16 alt = KMOD_LALT;
constexpr Uint16 altGr = KMOD_RALT;
constexpr Uint16 numLock = KMOD_NUM;
int ext(int code) { return extendedKey(code); }

void expectCases(const std::vector<Case>& cases) {
  // EXPECT_EQ rather than ASSERT_EQ lets the remaining cases run after a failure, and the name
  // tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(translate(c.events), c.expected) << c.name;
}

TEST(KeyTranslation, CharactersComeFromTheText) {
  // Expected codes above 127 are those of code page 437: the bytes C3 A9 are U+00E9, e acute,
  // which is 130 there, and the euro sign has no place in it. The key code does not decide the
  // character, as the 2 key with the text of e acute shows. C1 81 and C0 AF would decode to 'A'
  // and '/' if overlong forms were let through. Literals such as "\xC3" "a" are split because a
  // hex escape would otherwise swallow the following letter as another digit.
  expectCases({
      {"a", press(SDL_SCANCODE_A, SDLK_a, 0, "a"), {'a'}},
      {"Shift+a", press(SDL_SCANCODE_A, SDLK_a, shift, "A"), {'A'}},
      {"p, Caps Lock off", press(SDL_SCANCODE_P, SDLK_p, 0, "p"), {'p'}},
      {"p, Caps Lock on", press(SDL_SCANCODE_P, SDLK_p, KMOD_CAPS, "P"), {'P'}},
      {"main-row 6", press(SDL_SCANCODE_6, SDLK_6, 0, "6"), {'6'}},
      {"space", press(SDL_SCANCODE_SPACE, SDLK_SPACE, 0, " "), {32}},
      {"Shift+1", press(SDL_SCANCODE_1, SDLK_1, shift, "!"), {'!'}},
      {"keypad 3, Num Lock on", press(SDL_SCANCODE_KP_3, SDLK_KP_3, numLock, "3"), {'3'}},
      {"keypad /", press(SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0, "/"), {'/'}},
      {"keypad period, Num Lock on", press(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, numLock, "."), {'.'}},
      {"e acute from its own key", press(SDL_SCANCODE_2, SDLK_2, 0, "\xC3\xA9"), {130}},
      {"text without a key press", Events{textEvent("\xC3\xA9")}, {130}},
      {"dead key, then e", press(SDL_SCANCODE_APOSTROPHE, 0x40000000, 0) + press(SDL_SCANCODE_E, SDLK_e, 0, "\xC3\xA9"),
       {130}},
      {"several characters in one text", Events{textEvent("a\xC3\x9F" "b")}, {'a', 225, 'b'}},
      {"box drawing and no-break space", Events{textEvent("\xE2\x95\xAC\xC2\xA0")}, {0xCE, 0xFF}},
      {"euro sign has no code", press(SDL_SCANCODE_E, SDLK_e, 0, "\xE2\x82\xAC"), {}},
      {"euro sign between others", Events{textEvent("a\xE2\x82\xAC" "b")}, {'a', 'b'}},
      {"broken UTF-8 is skipped", Events{textEvent("\xC3" "a\xFF")}, {'a'}},
      {"overlong forms are no characters", Events{textEvent("\xC1\x81" "b\xC0\xAF")}, {'b'}},
  });
}

TEST(KeyTranslation, KeysWithFixedCharacters) {
  // Apart from the last case these presses come without a text event, so the entry has to be
  // derived from the key. Ctrl with a letter gives its place in the alphabet, a = 1, c = 3, z =
  // 26, whatever Shift and Caps Lock say. Ctrl+1 does bring a text, which must be dropped.
  expectCases({
      {"Esc", press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {27}},
      {"Shift+Esc", press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, shift), {27}},
      {"Enter", press(SDL_SCANCODE_RETURN, SDLK_RETURN), {13}},
      {"keypad Enter", press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, numLock), {13}},
      {"Backspace", press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), {8}},
      {"Tab", press(SDL_SCANCODE_TAB, SDLK_TAB), {9}},
      {"Ctrl+a", press(SDL_SCANCODE_A, SDLK_a, ctrl), {1}},
      {"Ctrl+z (right Ctrl)", press(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), {26}},
      {"Ctrl+Shift+c", press(SDL_SCANCODE_C, SDLK_c, ctrl | shift), {3}},
      {"Ctrl+a with Caps Lock", press(SDL_SCANCODE_A, SDLK_a, ctrl | KMOD_CAPS), {1}},
      {"Ctrl+1 types nothing", press(SDL_SCANCODE_1, SDLK_1, ctrl, "1"), {}},
  });
}

TEST(KeyTranslation, ExtendedCodesOfTheGreyKeys) {
  struct Grey {
    SDL_Scancode scancode;
    SDL_Keycode key;
    // The extended code without Ctrl and the one with it.
    int plain, control;
  };
  const Grey greys[] = {
      {SDL_SCANCODE_UP, SDLK_UP, 72, 141},           {SDL_SCANCODE_DOWN, SDLK_DOWN, 80, 145},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 75, 115},       {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 77, 116},
      {SDL_SCANCODE_HOME, SDLK_HOME, 71, 119},       {SDL_SCANCODE_END, SDLK_END, 79, 117},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 73, 132},   {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 81, 118},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, 82, 146},   {SDL_SCANCODE_DELETE, SDLK_DELETE, 83, 147},
  };
  // Shift and Num Lock leave the plain code as it is, and Ctrl picks the other one even with Shift
  // held: Up gives 72 for the first, second and last press and 141 for the two with Ctrl.
  for (const Grey& g : greys) {
    SCOPED_TRACE(SDL_GetScancodeName(g.scancode));
    EXPECT_EQ(translate(press(g.scancode, g.key)), Entries{ext(g.plain)});
    EXPECT_EQ(translate(press(g.scancode, g.key, shift)), Entries{ext(g.plain)});
    EXPECT_EQ(translate(press(g.scancode, g.key, ctrl)), Entries{ext(g.control)});
    EXPECT_EQ(translate(press(g.scancode, g.key, ctrl | shift)), Entries{ext(g.control)});
    EXPECT_EQ(translate(press(g.scancode, g.key, numLock)), Entries{ext(g.plain)});
  }
}

TEST(KeyTranslation, ExtendedCodesOfTheFunctionKeys) {
  // F1 to F9 have consecutive codes in each of the three runs: F3, n = 2, gives 61 plain, 86 with
  // Shift and 96 with Ctrl. The loop stops before F10, which must add nothing and is checked
  // below.
  for (int n = 0; n < 9; ++n) {
    // The sum is an int, which C++ does not turn back into an enum without a cast.
    auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + n);
    SDL_Keycode key = SDLK_F1 + n;
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(translate(press(scancode, key)), Entries{ext(59 + n)});
    EXPECT_EQ(translate(press(scancode, key, shift)), Entries{ext(84 + n)});
    EXPECT_EQ(translate(press(scancode, key, ctrl)), Entries{ext(94 + n)});
  }
  // F11 and F12 do not continue the runs above; their codes go in pairs from 133, plain, then
  // Shift, then Ctrl.
  expectCases({
      {"F11", press(SDL_SCANCODE_F11, SDLK_F11), {ext(133)}},
      {"F12", press(SDL_SCANCODE_F12, SDLK_F12), {ext(134)}},
      {"Shift+F11", press(SDL_SCANCODE_F11, SDLK_F11, KMOD_RSHIFT), {ext(135)}},
      {"Shift+F12", press(SDL_SCANCODE_F12, SDLK_F12, shift), {ext(136)}},
      {"Ctrl+F11", press(SDL_SCANCODE_F11, SDLK_F11, ctrl), {ext(137)}},
      {"Ctrl+F12", press(SDL_SCANCODE_F12, SDLK_F12, ctrl), {ext(138)}},
      {"F10", press(SDL_SCANCODE_F10, SDLK_F10), {}},
      {"Shift+F10", press(SDL_SCANCODE_F10, SDLK_F10, shift), {}},
      {"Ctrl+F10", press(SDL_SCANCODE_F10, SDLK_F10, ctrl), {}},
  });
}

TEST(KeyTranslation, KeypadWithoutDigitsActsAsCursorKeys) {
  struct Pad {
    SDL_Scancode scancode;
    SDL_Keycode key;
    int code, control;
  };
  // The codes equal those of the matching grey keys, keypad 8 being Up with 72 and 141. Keypad 5
  // has no grey counterpart and brings its own pair.
  const Pad pads[] = {
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 72, 141}, {SDL_SCANCODE_KP_2, SDLK_KP_2, 80, 145},
      {SDL_SCANCODE_KP_4, SDLK_KP_4, 75, 115}, {SDL_SCANCODE_KP_6, SDLK_KP_6, 77, 116},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, 71, 119}, {SDL_SCANCODE_KP_1, SDLK_KP_1, 79, 117},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, 73, 132}, {SDL_SCANCODE_KP_3, SDLK_KP_3, 81, 118},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 82, 146}, {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 83, 147},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, 76, 143},
  };
  for (const Pad& p : pads) {
    SCOPED_TRACE(SDL_GetScancodeName(p.scancode));
    EXPECT_EQ(translate(press(p.scancode, p.key)), Entries{ext(p.code)});
    // Shift with Num Lock on gives the cursor key, reported with no text.
    EXPECT_EQ(translate(press(p.scancode, p.key, numLock | shift)), Entries{ext(p.code)});
    // Ctrl gives the second code, as on the grey keys.
    EXPECT_EQ(translate(press(p.scancode, p.key, ctrl)), Entries{ext(p.control)});
  }
  // A keypad press without text counts as a cursor key, even when no further event follows it, and
  // it must come before the character typed next. With a text, as in the last case, the digit
  // replaces the cursor key: one entry, not two.
  expectCases({
      {"keypad 8 then a", press(SDL_SCANCODE_KP_8, SDLK_KP_8) + press(SDL_SCANCODE_A, SDLK_a, 0, "a"), {ext(72), 'a'}},
      {"keypad 8 as the batch's last event", Events{keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, 0, false)},
       {ext(72)}},
      {"Shift+keypad 8 with Num Lock off types 8", press(SDL_SCANCODE_KP_8, SDLK_KP_8, shift, "8"), {'8'}},
  });
}

TEST(KeyTranslation, AutoRepeatAddsOneEntryPerRepeat) {
  // A repeat is a further key-down with the repeat flag set and no release in between.
  auto repeat = [](SDL_Scancode s, SDL_Keycode k, Uint16 mod = 0) { return keyEvent(SDL_KEYDOWN, s, k, mod, true); };
  // Character keys repeat their text event too, so a held for one press and two repeats gives
  // three entries, not six. The other keys bring no text, and each key-down counts by itself.
  // Their batches end with the key still down, so no entry may wait for the release.
  expectCases({
      {"a held", Events{keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0, false), textEvent("a"),
                        repeat(SDL_SCANCODE_A, SDLK_a), textEvent("a"), repeat(SDL_SCANCODE_A, SDLK_a), textEvent("a"),
                        keyEvent(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, 0, false)},
       {'a', 'a', 'a'}},
      {"Up held", Events{keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP, 0, false), repeat(SDL_SCANCODE_UP, SDLK_UP)},
       {ext(72), ext(72)}},
      {"keypad 4 held, Num Lock off",
       Events{keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_4, SDLK_KP_4, 0, false), repeat(SDL_SCANCODE_KP_4, SDLK_KP_4)},
       {ext(75), ext(75)}},
      {"Esc held", Events{keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, false),
                          repeat(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
       {27, 27}},
  });
}

TEST(KeyTranslation, KeysThatAddNothing) {
  // Alt suppresses a key even when a text event comes with it, as for Alt+x. Right Alt is the
  // delicate one: when the text is merely the key's own letter, 'a' or 'A' with Shift, it counts
  // as a plain Alt and adds nothing, whereas a different character is kept, as
  // AltGrCharactersCount checks.
  expectCases({
      {"Left Shift", press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift), {}},
      {"Right Shift", press(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT), {}},
      {"Ctrl", press(SDL_SCANCODE_LCTRL, SDLK_LCTRL, ctrl), {}},
      {"Alt", press(SDL_SCANCODE_LALT, SDLK_LALT, alt), {}},
      {"AltGr", press(SDL_SCANCODE_RALT, SDLK_RALT, altGr), {}},
      {"AltGr as Mode switch", press(SDL_SCANCODE_RALT, SDLK_MODE, KMOD_MODE), {}},
      {"Windows key", press(SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI), {}},
      {"Caps Lock", press(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS), {}},
      {"Num Lock", press(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, numLock), {}},
      {"Scroll Lock", press(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK), {}},
      {"Print Screen", press(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN), {}},
      {"release alone", Events{keyEvent(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, 0, false)}, {}},
      {"Alt+x, with X11's text", press(SDL_SCANCODE_X, SDLK_x, alt, "x"), {}},
      {"Alt+Shift+x", press(SDL_SCANCODE_X, SDLK_x, alt | shift, "X"), {}},
      {"Alt+1", press(SDL_SCANCODE_1, SDLK_1, alt, "1"), {}},
      {"Alt+F4", press(SDL_SCANCODE_F4, SDLK_F4, alt), {}},
      {"Alt+Up", press(SDL_SCANCODE_UP, SDLK_UP, alt), {}},
      {"Alt+Enter", press(SDL_SCANCODE_RETURN, SDLK_RETURN, alt), {}},
      {"Alt+Esc", press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, alt), {}},
      {"Ctrl+Alt+a", press(SDL_SCANCODE_A, SDLK_a, ctrl | alt), {}},
      {"Alt+keypad 8", press(SDL_SCANCODE_KP_8, SDLK_KP_8, alt), {}},
      {"Right Alt on a layout without AltGr", press(SDL_SCANCODE_A, SDLK_a, altGr, "a"), {}},
      {"Right Alt+Shift without AltGr", press(SDL_SCANCODE_A, SDLK_a, altGr | shift, "A"), {}},
      {"Right Alt+Up", press(SDL_SCANCODE_UP, SDLK_UP, altGr), {}},
      {"Right Alt+F4", press(SDL_SCANCODE_F4, SDLK_F4, altGr), {}},
  });
}

TEST(KeyTranslation, AltGrCharactersCount) {
  // q with the text "@" shows that the layout gave the key another character, so right Alt does
  // not suppress it; KMOD_MODE is treated the same way. C3 86 is U+00C6, code 146 in code page
  // 437. The last case joins two presses in one batch because the dropped "x" could show up, or
  // still block the "b", only within the same state.
  expectCases({
      {"AltGr+q on a German layout", press(SDL_SCANCODE_Q, SDLK_q, altGr, "@"), {'@'}},
      {"AltGr+7", press(SDL_SCANCODE_7, SDLK_7, altGr, "{"), {'{'}},
      {"Shift+AltGr+a", press(SDL_SCANCODE_A, SDLK_a, altGr | shift, "\xC3\x86"), {146}},
      {"AltGr reported as Mode", press(SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, "@"), {'@'}},
      {"Alt's text does not leak into the next key",
       press(SDL_SCANCODE_X, SDLK_x, alt, "x") + press(SDL_SCANCODE_B, SDLK_b, 0, "b"), {'b'}},
  });
}

}  // namespace

// The page's key translation, over the KeyboardEvent values Chromium and
// Firefox give; the cases follow the SDL2 window's, which it mirrors.
#include "screen/platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/key_codes.h"

namespace {

using Entries = std::vector<int>;

// As the page packs them.
enum Modifier { none = 0, shift = 1, ctrl = 2, alt = 4, altGr = 8, meta = 16 };

// Builds the event and translates it in one step, so a case reads as the key's value, its physical
// code and the modifiers held. Only the first count entries are copied out, so a key that adds
// nothing gives an empty vector, which equals the {} in the tables.
Entries press(const char* key, const char* code, int modifiers = none) {
  KeyEntries got = translateBrowserKey(browserKeyDown(key, code, modifiers));
  return Entries(got.entries.begin(), got.entries.begin() + got.count);
}

// The tables give bare numbers such as 72 for Up; passing them through extendedKey keeps them
// apart from character codes, where 72 is 'H'.
int ext(int code) { return extendedKey(code); }

// One row of a table. The translation has already run by the time a Case exists, because press()
// is called in the row's initializer; name serves only to tell which row failed.
struct Case {
  const char* name;
  Entries got;
  Entries expected;
};

// EXPECT rather than ASSERT, so a wrong row does not hide the rows after it.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

// The value decides, not the physical key: Digit1 gives '!' when the browser says so, and 'P'
// arrives with no Shift bit under Caps Lock. Text beyond ASCII ends up as code page 437, so the
// bytes C3 A9 give 130. A character without a code there adds nothing, which is why the combining
// mark vanishes and leaves the plain 'e'.
TEST(BrowserKeys, CharactersComeFromTheKeysValue) {
  // The broken UTF-8 literal is written in two pieces because a hex escape swallows every hex
  // digit that follows, and 'a' is one.
  expectCases({
      {"a", press("a", "KeyA"), {'a'}},
      {"Shift+a", press("A", "KeyA", shift), {'A'}},
      {"p, Caps Lock on", press("P", "KeyP"), {'P'}},
      {"main-row 6", press("6", "Digit6"), {'6'}},
      {"space", press(" ", "Space"), {32}},
      {"Shift+1", press("!", "Digit1", shift), {'!'}},
      {"keypad 3, Num Lock on", press("3", "Numpad3"), {'3'}},
      {"keypad /", press("/", "NumpadDivide"), {'/'}},
      {"keypad period, Num Lock on", press(".", "NumpadDecimal"), {'.'}},
      {"Shift+keypad 8 with Num Lock off types 8", press("8", "Numpad8", shift), {'8'}},
      {"e acute from its own key", press("\xC3\xA9", "Digit2"), {130}},
      {"a base and its combining mark", press("e\xCC\x81", "KeyE"), {'e'}},
      {"box drawing", press("\xE2\x95\xAC", "KeyX"), {0xCE}},
      {"euro sign has no code", press("\xE2\x82\xAC", "KeyE"), {}},
      {"broken UTF-8 is skipped", press("\xC3" "a\xFF", "KeyA"), {'a'}},
      {"a value cut inside a character", press("\xE2\x95", "KeyX"), {}},
  });
}

// Ctrl with a letter gives the letter's place in the alphabet, whatever its case: 'a' gives 1, 'z'
// gives 26, and 'C' with Shift still gives 3. Ctrl with a digit or Space must give nothing rather
// than fall back to the character, while Enter stays 13 under Ctrl.
TEST(BrowserKeys, KeysWithFixedCharacters) {
  expectCases({
      {"Esc", press("Escape", "Escape"), {27}},
      {"Shift+Esc", press("Escape", "Escape", shift), {27}},
      {"Enter", press("Enter", "Enter"), {13}},
      {"keypad Enter", press("Enter", "NumpadEnter"), {13}},
      {"Ctrl+Enter", press("Enter", "Enter", ctrl), {13}},
      {"Backspace", press("Backspace", "Backspace"), {8}},
      {"Tab", press("Tab", "Tab"), {9}},
      {"Shift+Tab", press("Tab", "Tab", shift), {9}},
      {"Ctrl+a", press("a", "KeyA", ctrl), {1}},
      {"Ctrl+z", press("z", "KeyZ", ctrl), {26}},
      {"Ctrl+Shift+c", press("C", "KeyC", ctrl | shift), {3}},
      {"Ctrl+1 types nothing", press("1", "Digit1", ctrl), {}},
      {"Ctrl+Space types nothing", press(" ", "Space", ctrl), {}},
  });
}

// Shift leaves these codes as they are and Ctrl selects a second one; with both held, Ctrl wins.
TEST(BrowserKeys, ExtendedCodesOfTheGreyKeys) {
  // One string serves as both value and physical code, since browsers name these keys alike in the
  // two fields.
  struct Grey {
    const char* key;
    int plain, control;
  };
  // The control codes have to be listed: they lie at no fixed distance from the plain ones. Up
  // goes from 72 to 141, 69 higher, but Left from 75 to 115, only 40 higher.
  const Grey greys[] = {
      {"ArrowUp", 72, 141}, {"ArrowDown", 80, 145}, {"ArrowLeft", 75, 115}, {"ArrowRight", 77, 116},
      {"Home", 71, 119},    {"End", 79, 117},       {"PageUp", 73, 132},    {"PageDown", 81, 118},
      {"Insert", 82, 146},  {"Delete", 83, 147},
  };
  for (const Grey& g : greys) {
    SCOPED_TRACE(g.key);
    // The braces make a vector holding this one code; in parentheses the number would be taken as
    // the vector's size.
    EXPECT_EQ(press(g.key, g.key), Entries{ext(g.plain)});
    EXPECT_EQ(press(g.key, g.key, shift), Entries{ext(g.plain)});
    EXPECT_EQ(press(g.key, g.key, ctrl), Entries{ext(g.control)});
    EXPECT_EQ(press(g.key, g.key, ctrl | shift), Entries{ext(g.control)});
  }
}

// F1 to F9 form three unbroken runs, one each for plain, Shift and Ctrl, so the expected code is
// the run's start plus the key's index. For F3, n is 2 and the codes are 61, 86 and 96.
TEST(BrowserKeys, ExtendedCodesOfTheFunctionKeys) {
  // The list stops at F9 because F10 must give nothing, although the plain run would reach 68
  // there.
  const char* names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};
  for (int n = 0; n < 9; ++n) {
    SCOPED_TRACE(names[n]);
    EXPECT_EQ(press(names[n], names[n]), Entries{ext(59 + n)});
    EXPECT_EQ(press(names[n], names[n], shift), Entries{ext(84 + n)});
    EXPECT_EQ(press(names[n], names[n], ctrl), Entries{ext(94 + n)});
  }
  // F11 and F12 do not continue the runs above. They have codes of their own, in pairs from 133 to
  // 138: plain, then Shift, then Ctrl.
  expectCases({
      {"F11", press("F11", "F11"), {ext(133)}},
      {"F12", press("F12", "F12"), {ext(134)}},
      {"Shift+F11", press("F11", "F11", shift), {ext(135)}},
      {"Shift+F12", press("F12", "F12", shift), {ext(136)}},
      {"Ctrl+F11", press("F11", "F11", ctrl), {ext(137)}},
      {"Ctrl+F12", press("F12", "F12", ctrl), {ext(138)}},
      {"F10", press("F10", "F10"), {}},
      {"Shift+F10", press("F10", "F10", shift), {}},
      {"Ctrl+F10", press("F10", "F10", ctrl), {}},
      {"F13 has no code", press("F13", "F13"), {}},
  });
}

// Here value and physical code differ: the value names a cursor key while the code still says
// keypad. The result must match the grey key's.
TEST(BrowserKeys, KeypadWithoutDigitsActsAsCursorKeys) {
  // With Num Lock off the browser names the keypad's keys as the grey ones.
  struct Pad {
    const char* code;
    const char* key;
    int plain, control;
  };
  // Apart from Numpad5, each row repeats the number pair of the grey key with the same value.
  // Numpad5 arrives as "Clear" and has its own pair, 76 and 143.
  const Pad pads[] = {
      {"Numpad8", "ArrowUp", 72, 141}, {"Numpad2", "ArrowDown", 80, 145}, {"Numpad4", "ArrowLeft", 75, 115},
      {"Numpad6", "ArrowRight", 77, 116}, {"Numpad7", "Home", 71, 119},   {"Numpad1", "End", 79, 117},
      {"Numpad9", "PageUp", 73, 132},  {"Numpad3", "PageDown", 81, 118},  {"Numpad0", "Insert", 82, 146},
      {"NumpadDecimal", "Delete", 83, 147}, {"Numpad5", "Clear", 76, 143},
  };
  for (const Pad& p : pads) {
    SCOPED_TRACE(p.code);
    EXPECT_EQ(press(p.key, p.code), Entries{ext(p.plain)});
    // Shift with Num Lock on gives the cursor key.
    EXPECT_EQ(press(p.key, p.code, shift), Entries{ext(p.plain)});
    // Ctrl must lead to the same code whether the browser calls the key by its cursor name or its
    // digit: Numpad1 gives 117 as "End" here and as "1" in the cases after the loop.
    EXPECT_EQ(press(p.key, p.code, ctrl), Entries{ext(p.control)});
  }
  // Ctrl makes a cursor key of a keypad digit, with Num Lock on too.
  expectCases({
      {"Ctrl+keypad 1, Num Lock on", press("1", "Numpad1", ctrl), {ext(117)}},
      {"Ctrl+keypad 5, Num Lock on", press("5", "Numpad5", ctrl), {ext(143)}},
  });
}

// Three equal calls must each give the same single entry, so a translation that remembered the
// last key and held back its repeats would fail.
TEST(BrowserKeys, AutoRepeatIsOnePressPerRepeat) {
  // The browser repeats the keydown event: each one translates alone.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(press("ArrowUp", "ArrowUp"), Entries{ext(72)});
}

// Names longer than one character must not be typed out as text: "Dead" would otherwise add four
// letters. Alt, AltGr and the system key also silence keys that work alone, and Alt overrides
// Ctrl: Ctrl+a gives 1, but Ctrl+Alt+a gives nothing.
TEST(BrowserKeys, KeysThatAddNothing) {
  expectCases({
      {"Shift", press("Shift", "ShiftLeft", shift), {}},
      {"Ctrl", press("Control", "ControlLeft", ctrl), {}},
      {"Alt", press("Alt", "AltLeft", alt), {}},
      {"AltGr", press("AltGraph", "AltRight", altGr), {}},
      {"Windows key", press("Meta", "MetaLeft", meta), {}},
      {"Caps Lock", press("CapsLock", "CapsLock"), {}},
      {"Num Lock", press("NumLock", "NumLock"), {}},
      {"Scroll Lock", press("ScrollLock", "ScrollLock"), {}},
      {"Print Screen", press("PrintScreen", "PrintScreen"), {}},
      {"a dead key", press("Dead", "Quote"), {}},
      {"a key the browser cannot name", press("Unidentified", ""), {}},
      {"typing into an input method", press("Process", "KeyA"), {}},
      {"an empty value", press("", ""), {}},
      {"Alt+x", press("x", "KeyX", alt), {}},
      {"Alt+Shift+x", press("X", "KeyX", alt | shift), {}},
      {"Alt+1", press("1", "Digit1", alt), {}},
      {"Alt+F4", press("F4", "F4", alt), {}},
      {"Alt+Up", press("ArrowUp", "ArrowUp", alt), {}},
      {"Alt+Enter", press("Enter", "Enter", alt), {}},
      {"Alt+Esc", press("Escape", "Escape", alt), {}},
      {"Ctrl+Alt+a", press("a", "KeyA", ctrl | alt), {}},
      {"Alt+keypad 8", press("ArrowUp", "Numpad8", alt), {}},
      {"the system key with a letter", press("a", "KeyA", meta), {}},
      {"AltGr+Up", press("ArrowUp", "ArrowUp", altGr), {}},
      {"AltGr+F4", press("F4", "F4", altGr), {}},
      {"AltGr+Enter", press("Enter", "Enter", altGr), {}},
  });
}

// The AltGr bit is what separates these from the silent Alt combinations. With it set, a character
// counts even if Ctrl and Alt are reported too; Ctrl+Alt without it adds nothing.
TEST(BrowserKeys, AltGrCharactersCount) {
  expectCases({
      {"AltGr+q on a German layout", press("@", "KeyQ", altGr), {'@'}},
      {"AltGr+7", press("{", "Digit7", altGr), {'{'}},
      {"Shift+AltGr+a", press("\xC3\x86", "KeyA", altGr | shift), {146}},
      // Windows reports AltGr as Ctrl+Alt as well.
      {"AltGr as Ctrl+Alt", press("@", "KeyQ", altGr | ctrl | alt), {'@'}},
  });
}

}  // namespace

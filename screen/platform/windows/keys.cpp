#include "screen/platform/windows/keys.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "screen/code_page.h"
#include "screen/key_codes.h"
#include "screen/platform.h"

namespace {

// The keys without a character. With Num Lock off (or Shift) Windows gives
// the keypad's keys the grey keys' virtual keys, and keypad 5 VK_CLEAR.
struct VirtualKey {
  WPARAM virtualKey;
  NamedKey key;
};

constexpr VirtualKey namedKeys[] = {
    {VK_UP, NamedKey::up},         {VK_DOWN, NamedKey::down},       {VK_LEFT, NamedKey::left},
    {VK_RIGHT, NamedKey::right},   {VK_HOME, NamedKey::home},       {VK_END, NamedKey::end},
    {VK_PRIOR, NamedKey::pageUp},  {VK_NEXT, NamedKey::pageDown},   {VK_INSERT, NamedKey::insert},
    {VK_DELETE, NamedKey::del},    {VK_CLEAR, NamedKey::keypadCenter},
    {VK_F1, NamedKey::f1},         {VK_F2, NamedKey::f2},           {VK_F3, NamedKey::f3},
    {VK_F4, NamedKey::f4},         {VK_F5, NamedKey::f5},           {VK_F6, NamedKey::f6},
    {VK_F7, NamedKey::f7},         {VK_F8, NamedKey::f8},           {VK_F9, NamedKey::f9},
    {VK_F11, NamedKey::f11},       {VK_F12, NamedKey::f12},
};

// The keypad's digits with Num Lock on: with Ctrl they act as the grey keys,
// as on the other platforms; alone they type their digits through WM_CHAR.
constexpr VirtualKey keypadDigits[] = {
    {VK_NUMPAD8, NamedKey::up},     {VK_NUMPAD2, NamedKey::down},     {VK_NUMPAD4, NamedKey::left},
    {VK_NUMPAD6, NamedKey::right},  {VK_NUMPAD7, NamedKey::home},     {VK_NUMPAD1, NamedKey::end},
    {VK_NUMPAD9, NamedKey::pageUp}, {VK_NUMPAD3, NamedKey::pageDown}, {VK_NUMPAD0, NamedKey::insert},
    {VK_DECIMAL, NamedKey::del},    {VK_NUMPAD5, NamedKey::keypadCenter},
};

template <std::size_t n>
std::optional<NamedKey> lookUp(const VirtualKey (&table)[n], WPARAM virtualKey) {
  for (const VirtualKey& named : table) {
    if (named.virtualKey == virtualKey) return named.key;
  }
  return std::nullopt;
}

// Taken from the key rather than from WM_CHAR, where Ctrl+Enter is a line
// feed and Ctrl+Backspace a DEL: the same codes as the other platforms give.
int controlCharacter(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_ESCAPE: return escKey;
    case VK_RETURN: return enterKey;
    case VK_BACK: return backspaceKey;
    case VK_TAB: return tabKey;
    default: return 0;
  }
}

}  // namespace

KeyAdded keyDownEntry(WPARAM virtualKey, KeyModifiers held, int repeats) {
  if (repeats <= 0) return {};
  std::optional<NamedKey> named = lookUp(namedKeys, virtualKey);
  if (!named && held.control) named = lookUp(keypadDigits, virtualKey);
  char letter = virtualKey >= 'A' && virtualKey <= 'Z' ? static_cast<char>(virtualKey) : 0;
  int entry = pressEntry(controlCharacter(virtualKey), named, letter, held);
  return {entry, entry ? repeats : 0};
}

KeyAdded characterEntry(WPARAM unit, int repeats) {
  // Surrogates make characters past U+FFFF, which code page 437 lacks.
  if (repeats <= 0 || unit < 0x20 || unit == 0x7F || (unit >= 0xD800 && unit <= 0xDFFF)) return {};
  int code = codePage437OfUnicode(static_cast<char32_t>(unit));
  return code > 0 ? KeyAdded{code, repeats} : KeyAdded{};
}

KeyAdded keyMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers held) {
  int repeats = static_cast<int>(lParam & 0xFFFF);
  switch (message) {
    case WM_KEYDOWN: return keyDownEntry(wParam, held, repeats);
    case WM_CHAR: return characterEntry(wParam, repeats);
    // Alt combinations and F10 are system keys; AltGr's characters come as WM_CHAR.
    default: return {};
  }
}

KeyModifiers heldKeysNow() {
  auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
  return {down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU)};
}

void pushAdded(KeyAdded added) {
  // The buffer keeps 15: more repeats would only push out the same key.
  for (int i = 0; i < std::min(added.count, 16); ++i) pushKey(added.entry);
}

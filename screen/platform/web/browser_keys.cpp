#include "screen/platform/web/browser_keys.h"

#include <iterator>
#include <optional>

#include "screen/code_page.h"
#include "screen/key_codes.h"

namespace {

struct NamedValue {
  std::string_view name;
  NamedKey key;
};

// KeyboardEvent.key of the keys without a character; the keypad with Num
// Lock off names its keys as the grey ones, and its 5 as "Clear".
constexpr NamedValue namedValues[] = {
    {"ArrowUp", NamedKey::up},      {"ArrowDown", NamedKey::down},  {"ArrowLeft", NamedKey::left},
    {"ArrowRight", NamedKey::right}, {"Home", NamedKey::home},       {"End", NamedKey::end},
    {"PageUp", NamedKey::pageUp},   {"PageDown", NamedKey::pageDown}, {"Insert", NamedKey::insert},
    {"Delete", NamedKey::del},      {"Clear", NamedKey::keypadCenter}, {"F1", NamedKey::f1},
    {"F2", NamedKey::f2},           {"F3", NamedKey::f3},           {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},           {"F6", NamedKey::f6},           {"F7", NamedKey::f7},
    {"F8", NamedKey::f8},           {"F9", NamedKey::f9},           {"F11", NamedKey::f11},
    {"F12", NamedKey::f12},
};

// KeyboardEvent.code of the keypad's digit keys: with Ctrl they act as the
// grey keys whatever Num Lock says, as on the desktop.
constexpr NamedValue keypadCodes[] = {
    {"Numpad8", NamedKey::up},     {"Numpad2", NamedKey::down},     {"Numpad4", NamedKey::left},
    {"Numpad6", NamedKey::right},  {"Numpad7", NamedKey::home},     {"Numpad1", NamedKey::end},
    {"Numpad9", NamedKey::pageUp}, {"Numpad3", NamedKey::pageDown}, {"Numpad0", NamedKey::insert},
    {"NumpadDecimal", NamedKey::del}, {"Numpad5", NamedKey::keypadCenter},
};

template <std::size_t n>
std::optional<NamedKey> lookUp(const NamedValue (&table)[n], std::string_view name) {
  for (const NamedValue& entry : table) {
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

// Keys that add nothing when pressed alone.
bool isModifierOrLock(std::string_view key) {
  constexpr std::string_view names[] = {"Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper",
                                        "Fn", "FnLock", "Symbol", "SymbolLock", "CapsLock", "NumLock",
                                        "ScrollLock"};
  for (std::string_view name : names) {
    if (key == name) return true;
  }
  return false;
}

// Keys whose code does not depend on the layout's text.
int controlCharacter(std::string_view key) {
  if (key == "Escape") return escKey;
  if (key == "Enter") return enterKey;
  if (key == "Backspace") return backspaceKey;
  if (key == "Tab") return tabKey;
  return 0;
}

// A key's name ("Dead", "ContextMenu") rather than the characters it types:
// names are plain ASCII longer than one letter.
bool isKeyName(std::string_view key) {
  if (key.size() < 2) return false;
  for (char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A value's characters, up to 8 of them.
void addCharacters(KeyEntries& out, std::string_view key) {
  int codes[8];
  int count = codePage437OfText(key, codes, static_cast<int>(std::size(codes)));
  for (int i = 0; i < count; ++i) out.add(codes[i]);
}

}  // namespace

KeyEntries translateBrowserKey(const BrowserKeyDown& press) {
  KeyEntries out;
  std::string_view key = press.key;
  if (key.empty() || isModifierOrLock(key) || key == "F10") return out;
  // AltGr (Ctrl+Alt on Windows) types characters; Alt combinations and the
  // system key's are the system's.
  if (press.altGraph) {
    if (!isKeyName(key)) addCharacters(out, key);
    return out;
  }
  if (press.alt || press.meta) return out;
  std::optional<NamedKey> named = press.control ? lookUp(keypadCodes, press.code) : std::nullopt;
  if (!named) named = lookUp(namedValues, key);
  char letter = key.size() == 1 ? key[0] : 0;
  // Anything else types its characters, but for Ctrl combinations and key names.
  if (int entry = pressEntry(controlCharacter(key), named, letter, {.shift = press.shift, .control = press.control})) {
    out.add(entry);
  } else if (!press.control && !isKeyName(key)) {
    addCharacters(out, key);
  }
  return out;
}

BrowserKeyDown browserKeyDown(std::string_view key, std::string_view code, int modifiers) {
  BrowserKeyDown press{key, code};
  press.shift = modifiers & 1;
  press.control = modifiers & 2;
  press.alt = modifiers & 4;
  press.altGraph = modifiers & 8;
  press.meta = modifiers & 16;
  return press;
}

// The page's key translation over made-up KeyboardEvents: any key value and
// code (truncated, broken UTF-8, names it does not know) with any modifiers.
// Every entry is a character or an extended code, and a press gives at most
// one entry per character of its value.
#include "fuzz/fuzz_support.h"
#include "screen/platform/web/browser_keys.h"

namespace {

// Values the translation treats apart, so that most presses hit one of them.
constexpr const char* keys[] = {
    "a", "Z", "6", " ", "Enter", "Escape", "Tab", "Backspace", "ArrowUp", "End", "Clear", "F1", "F10",
    "F12", "Shift", "AltGraph", "NumLock", "Dead", "Unidentified", "\xC3\xA9", "e\xCC\x81", "\xE2\x82\xAC",
};
constexpr const char* codes[] = {"KeyA", "Digit6", "Numpad1", "Numpad5", "NumpadDecimal", "NumpadEnter", "F1", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{data, size};
  while (!input.empty()) {
    std::uint8_t pick = input.byte();
    std::string key = pick < 128 ? keys[pick % (sizeof keys / sizeof keys[0])] : input.text(64);
    pick = input.byte();
    std::string code = pick < 192 ? codes[pick % (sizeof codes / sizeof codes[0])] : input.text(32);
    KeyEntries got = translateBrowserKey(browserKeyDown(key, code, input.byte()));
    require(got.count >= 0 && got.count <= static_cast<int>(key.size()), "a press gives at most a key per byte");
    for (int i = 0; i < got.count; ++i) require(isEntry(got.entries[i]) && got.entries[i] != 0, "an entry is 1-255 or 257-511");
  }
  return 0;
}

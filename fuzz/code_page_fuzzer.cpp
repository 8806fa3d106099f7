// UTF-8 against code page 437: what decodeUtf8 takes stays within the bytes
// given, a character it accepts is one an encoder writes (no overlong form,
// no surrogate, nothing past U+10FFFF), a character cut short waits for the
// rest, and the code page's two tables agree with each other.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screen/code_page.h"

namespace {

Utf8Character decodeExactly(const std::uint8_t* bytes, int count) {
  // A buffer of just count bytes, so a read past them is AddressSanitizer's to see.
  std::vector<std::uint8_t> copy(bytes, bytes + count);
  return decodeUtf8(copy.data(), count);
}

void checkCharacter(const std::uint8_t* bytes, int count) {
  const Utf8Character got = decodeUtf8(bytes, count);
  require(got.length >= 0 && got.length <= count, "a character takes only the bytes given");
  if (bytes[0] < 0x80) require(got.valid && got.length == 1 && got.character == bytes[0], "ASCII is itself");
  if (got.length == 0) {
    require(!got.valid, "an unfinished character is no character");
    return;
  }
  if (!got.valid) return;
  require(got.length <= 4, "a character is at most 4 bytes");
  require(got.character <= 0x10FFFF, "no character past U+10FFFF");
  require(got.character < 0xD800 || got.character > 0xDFFF, "no surrogate is a character");
  std::string again;
  appendUtf8(again, got.character);
  require(again == std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(got.length)),
          "a character's bytes are its shortest form");
  for (int cut = 1; cut < got.length; ++cut) {
    require(decodeExactly(bytes, cut).length == 0, "a character cut short waits for the rest");
  }
  const int code = codePage437OfUnicode(got.character);
  require(code == -1 || unicodeOfCodePage437(code) == got.character, "a typed character's code shows as it");
}

void checkCode(int code) {
  const int low = code & 255;
  const char32_t shown = unicodeOfCodePage437(code);
  require(shown != 0 && shown <= 0xFFFF && (shown < 0xD800 || shown > 0xDFFF), "a code shows as a character");
  const int back = codePage437OfUnicode(shown);
  if ((low >= 32 && low < 127) || low >= 128) {
    require(back == low, "a printable code comes back from the character it shows");
  } else {
    // The control codes' symbols are not typed; code 0 shows as a blank.
    require(back == -1 || (low == 0 && back == ' '), "a control code is not typed back");
  }
  std::string bytes;
  appendUtf8(bytes, shown);
  const Utf8Character read = decodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
  require(read.valid && read.character == shown && read.length == static_cast<int>(bytes.size()),
          "what a code shows reads back from its UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every character of the bytes, one after the other, as the terminal reads them.
  for (std::size_t at = 0; at < size;) {
    const int count = static_cast<int>(size - at < 64 ? size - at : 64);
    const Utf8Character got = decodeUtf8(data + at, count);
    checkCharacter(data + at, count);
    if (got.length == 0) break;
    at += static_cast<std::size_t>(got.length);
  }
  // The first four bytes as a code and as any 32-bit value for a character.
  FuzzInput input{data, size};
  const std::uint32_t value = input.word();
  checkCode(static_cast<int>(value));
  const int code = codePage437OfUnicode(static_cast<char32_t>(value));
  require(code == -1 || (code >= 32 && code <= 255 && code != 127), "a character's code is printable");
  if (code != -1) require(unicodeOfCodePage437(code) == value, "a character comes back from its code");
  return 0;
}

/*
 * Translates between code page 437 and Unicode in both directions and reads and writes UTF-8.
 * Typed text goes through codePage437OfText, which has decodeUtf8 take one character at a time and
 * looks each up with codePage437OfUnicode. Output goes the other way: unicodeOfCodePage437 gives
 * the character and appendUtf8 encodes it. The functions share only the constant tables and keep
 * no state between calls.
 */
#include "screen/code_page.h"

namespace {

// The PC's symbols at the control codes 1..31, and the house at 127.
constexpr char32_t lowSymbols[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t house = 0x2302;

// Indexed by code - 128. No entry is below 0xA0, so a search here can never match an ASCII
// character.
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

}  // namespace

// Only the low byte counts, so any int is a valid argument: 256 acts as 0 and -1 as 255.
char32_t unicodeOfCodePage437(int code) {
  code &= 255;
  if (code < 32) return lowSymbols[code];
  // Must come before the next test, which would pass 127 through as a control character.
  if (code == 127) return house;
  if (code < 128) return static_cast<char32_t>(code);
  return upperHalf[code - 128];
}

// The symbols for codes 1..31 and 127 are not searched, so a result is 32..126, 128..255 or -1.
// U+00E9 sits at index 2 and gives 0x82.
int codePage437OfUnicode(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<int>(c);
  for (int i = 0; i < 128; ++i) {
    if (upperHalf[i] == c) return 0x80 + i;
  }
  return -1;
}

// count must be at least 1, as the lead byte is read before count is looked at.
Utf8Character decodeUtf8(const unsigned char* bytes, int count) {
  unsigned char lead = bytes[0];
  if (lead < 0x80) return {1, true, lead};
  // The well-formed sequences: the second byte's range shuts out overlong
  // forms (C0, C1, E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values
  // past U+10FFFF (F4 90.., F5..FF).
  int extra = 0;
  // These bounds hold for the second byte only; later ones may be anything in 0x80..0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false, 0};
  }
  // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. For C3 A9, 0xC3
  // & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9.
  char32_t c = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (k >= count) return {0, false, 0};
    unsigned char next = bytes[k];
    // Length k leaves the offending byte untaken, so in E2 41 the 41 is still read as a letter.
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {k, false, 0};
    c = (c << 6) | (next & 0x3F);
  }
  return {extra + 1, true, c};
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int codePage437OfText(std::string_view text, int* codes, int most) {
  auto bytes = reinterpret_cast<const unsigned char*>(text.data());
  int length = static_cast<int>(text.size());
  int count = 0;
  for (int i = 0; i < length && count < most;) {
    Utf8Character typed = decodeUtf8(bytes + i, length - i);
    // A length of 0 would not advance i, so going on would loop for ever.
    if (typed.length == 0) break;
    i += typed.length;
    int code = typed.valid ? codePage437OfUnicode(typed.character) : -1;
    if (code > 0) codes[count++] = code;
  }
  return count;
}

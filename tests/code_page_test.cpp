/*
 * Checks the conversions between code page 437, Unicode and UTF-8. The table's upper half is
 * compared with the platform's own conversion, MultiByteToWideChar on Windows and iconv elsewhere.
 * The way back is checked by a round trip through that same table, so its result means little
 * unless the first test passes. Decoding is given whole, cut and malformed sequences, and encoding
 * one character of each length from one to four bytes.
 */
#include "screen/code_page.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

#if defined(_WIN32)
// The table against Windows' own code page 437, typed characters' way in.
TEST(CodePage, UpperHalfMatchesTheSystemConversion) {
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    wchar_t out = 0;
    // The flag makes an unmapped byte fail instead of being replaced, and 1 is the number of wide
    // characters written.
    ASSERT_EQ(MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, &out, 1), 1) << code;
    EXPECT_EQ(unicodeOfCodePage437(code), static_cast<char32_t>(out)) << code;
  }
}
#else
// The table against the C library's own conversion of code page 437.
TEST(CodePage, UpperHalfMatchesTheSystemConversion) {
  // Naming the byte order keeps iconv from writing a byte-order mark first, so the four bytes fill
  // one char32_t.
  iconv_t convert = iconv_open("UTF-32LE", "IBM437");
  if (convert == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 conversion in this C library";
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    char32_t out = 0;
    // iconv moves both pointers and lowers both counts, so they are set afresh for each code.
    char* inPointer = &in;
    char* outPointer = reinterpret_cast<char*>(&out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1)) << code;
    EXPECT_EQ(unicodeOfCodePage437(code), out) << code;
  }
  iconv_close(convert);
}
#endif

// The round trip also shows that no two of these codes share a character, as the way back could
// return only one of them.
TEST(CodePage, TypedCharactersComeBackAsTheirCodes) {
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;
    EXPECT_EQ(codePage437OfUnicode(unicodeOfCodePage437(code)), code) << code;
  }
  EXPECT_EQ(codePage437OfUnicode(U'\u263A'), -1) << "the control codes' symbols are not typed characters";
  EXPECT_EQ(codePage437OfUnicode(U'\u20AC'), -1);
  EXPECT_EQ(codePage437OfUnicode(0x7F), -1);
  EXPECT_EQ(codePage437OfUnicode(0x1F), -1);
  // Code 0 also reads as a space, but a typed space comes back as 32, as the loop has shown.
  EXPECT_EQ(unicodeOfCodePage437(0), U' ');
  EXPECT_EQ(unicodeOfCodePage437(1), U'\u263A');
}

TEST(CodePage, Utf8Decoding) {
  // length is how many bytes the caller moves on by. An invalid result with 0 asks for more input;
  // with 1 or more, that many bytes are dropped and reading resumes after them.
  struct Case {
    std::string bytes;
    int length;
    bool valid;
    char32_t character;
  };
  // The overlong C1 81 shows why such forms are refused: its payload bits make 0x41, a second
  // spelling of 'A'.
  const Case cases[] = {
      {"A", 1, true, U'A'},
      {"\xc3\xa9", 2, true, U'\u00E9'},
      {"\xe2\x96\x91x", 3, true, U'\u2591'},
      {"\xf0\x9f\x98\x80", 4, true, U'\U0001F600'},
      {"\xe2\x96", 0, false, 0},       // cut short: wait for more
      {"\x80", 1, false, 0},           // a stray continuation byte
      {"\xc3" "A", 1, false, 0},      // broken: the A is read next
      {"\xff", 1, false, 0},
      // Smallest and largest of each length.
      {"\xc2\x80", 2, true, 0x80},
      {"\xdf\xbf", 2, true, 0x7FF},
      {"\xe0\xa0\x80", 3, true, 0x800},
      {"\xef\xbf\xbf", 3, true, 0xFFFF},
      {"\xf0\x90\x80\x80", 4, true, 0x10000},
      {"\xf4\x8f\xbf\xbf", 4, true, 0x10FFFF},
      {"\xed\x9f\xbf", 3, true, 0xD7FF},
      {"\xee\x80\x80", 3, true, 0xE000},
      // Overlong forms, surrogates and values past U+10FFFF: no character,
      // and no byte after the lead taken as part of one.
      {"\xc1\x81", 1, false, 0},
      {"\xc0\xaf", 1, false, 0},
      {"\xc0", 1, false, 0},
      {"\xe0\x81\x81", 1, false, 0},
      {"\xe0\x9f\xbf", 1, false, 0},
      {"\xf0\x80\x81\x81", 1, false, 0},
      {"\xf0\x8f\xbf\xbf", 1, false, 0},
      {"\xed\xa0\x80", 1, false, 0},
      {"\xed\xbf\xbf", 1, false, 0},
      {"\xf4\x90\x80\x80", 1, false, 0},
      {"\xf5\x80\x80\x80", 1, false, 0},
      {"\xf7\xbf\xbf\xbf", 1, false, 0},
      {"\xf8\x88\x80\x80\x80", 1, false, 0},
      {"\xe2\x96" "A", 2, false, 0},
  };
  for (const auto& c : cases) {
    auto got = decodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(got.length, c.length) << c.bytes;
    EXPECT_EQ(got.valid, c.valid) << c.bytes;
    // The character is compared only for valid results; the 0 in the other rows is a filler.
    if (c.valid) {
      EXPECT_EQ(got.character, c.character) << c.bytes;
    }
  }
}

// All four go into one string, so appendUtf8 must add to what is there: 1 + 2 + 3 + 4 bytes.
TEST(CodePage, Utf8) {
  std::string out;
  for (char32_t c : {U'A', U'\u00E9', U'\u2591', U'\U0001F600'}) appendUtf8(out, c);
  EXPECT_EQ(out, "A\xc3\xa9\xe2\x96\x91\xf0\x9f\x98\x80");
}

}  // namespace

#pragma once
// Code page 437, the character set of the grid, against Unicode, for
// terminals that speak UTF-8.
#include <string>
#include <string_view>

// The character a terminal shows for a code; 0 shows as a blank.
char32_t unicodeOfCodePage437(int code);
// The code of a typed character, or -1 when code page 437 has no form of it.
// Control characters are not characters here: they come as their own bytes.
int codePage437OfUnicode(char32_t c);
// One UTF-8 character read from the front of some bytes.
struct Utf8Character {
  // Bytes taken: 0 when the bytes end inside the character.
  int length;
  // False for a stray or broken sequence, or one no encoder writes (an
  // overlong form, a surrogate, past U+10FFFF): it takes the bytes up to
  // where it went wrong, and the rest are read as they come.
  bool valid;
  char32_t character;
};
Utf8Character decodeUtf8(const unsigned char* bytes, int count);
// The codes of typed text's characters, in order, at most most of them:
// characters without a code and broken sequences are left out, and one cut
// short at the end ends the text. Returns how many were written to codes.
int codePage437OfText(std::string_view text, int* codes, int most);
// Appends c in UTF-8.
void appendUtf8(std::string& out, char32_t c);

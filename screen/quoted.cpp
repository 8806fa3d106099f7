/*
 * Builds the quoted form byte by byte, so a line feed becomes \x0A and a two-byte UTF-8 character
 * two escapes.
 */
#include "screen/quoted.h"

std::string quoted(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "'";
  for (char c : text) {
    // Unsigned, since a negative char would index hex out of range.
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  out += '\'';
  return out;
}

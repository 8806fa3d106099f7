#pragma once
// The key buffer and keyboard polling, the clock, the 24-bit random
// generator, and the string operations the game applies to keys.
#include <cstdint>
#include <string>
#include <string_view>

// Empty (no key), one byte (a character) or the byte 0 and an extended code.
using KeyString = std::string;

// Empties the buffer and clears keyHit; for tests and tools only.
void resetKeyBuffer();

KeyString readKey();
void waitForKey();
std::string toUpperAscii(std::string_view s);
int compareStrings(std::string_view a, std::string_view b);
int charCodeAt(std::string_view s, int position);

double clockSeconds();

// C linkage gives it a plain symbol, which pigment-replay --trace wraps at link time.
extern "C" void seedRandom(double seed);
double nextRandom();
// The generator's state; for tests and tools.
std::uint32_t randomState();
void setRandomState(std::uint32_t state);

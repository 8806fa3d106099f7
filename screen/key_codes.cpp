/*
 * Turns a key press into its key buffer entry: pressEntry settles Alt, fixed characters and Ctrl
 * letters in that order, then leaves the rest to namedKeyEntry, which looks up a table indexed by
 * NamedKey.
 */
#include "screen/key_codes.h"

namespace {

// Extended codes alone, with Shift and with Ctrl, in NamedKey order.
struct Codes {
  int plain, shifted, control;
};

constexpr Codes codes[] = {
    {72, 72, 141},  {80, 80, 145},  {75, 75, 115},   {77, 77, 116},   {71, 71, 119},   {79, 79, 117},
    {73, 73, 132},  {81, 81, 118},  {82, 82, 146},   {83, 83, 147},   {76, 76, 143},
    {59, 84, 94},   {60, 85, 95},   {61, 86, 96},    {62, 87, 97},    {63, 88, 98},    {64, 89, 99},
    {65, 90, 100},  {66, 91, 101},  {67, 92, 102},   {0, 0, 0},       {133, 135, 137}, {134, 136, 138},
};
// Catches a missing or extra row, but not two rows swapped.
static_assert(sizeof codes / sizeof codes[0] == static_cast<int>(NamedKey::f12) + 1);

}  // namespace

int namedKeyEntry(NamedKey key, KeyModifiers modifiers) {
  if (modifiers.alt) return 0;
  const Codes& c = codes[static_cast<int>(key)];
  int code = modifiers.control ? c.control : modifiers.shift ? c.shifted : c.plain;
  // Shift+F1 finds 84 and gives 340. F10's zero must stay 0: as 256 it would count as a key in
  // readKey.
  return code ? extendedKey(code) : 0;
}

int pressEntry(int fixedCharacter, std::optional<NamedKey> named, char letter, KeyModifiers modifiers) {
  if (modifiers.alt) return 0;
  if (fixedCharacter) return fixedCharacter;
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  // Ctrl+C gives 3 in either case.
  if (modifiers.control && letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  return named ? namedKeyEntry(*named, modifiers) : 0;
}

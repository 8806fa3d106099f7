#pragma once
// The 40 x 25 grid of 8 x 8 character cells that covers the screen, and the
// text state that goes with it. Rows and columns count from 1.
#include <cstdint>

constexpr int textColumns = 40;
constexpr int textRows = 25;

struct TextGrid {
  int cursorRow = 1;
  int cursorColumn = 1;
  std::uint8_t foregroundColor = 15;
  std::uint8_t backgroundColor = 0;
  bool scrollPending = false;
  // The rows text may use.
  int windowTop = 1;
  int windowBottom = 25;
};

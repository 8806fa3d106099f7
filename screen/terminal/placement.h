#pragma once
// Where the 40 x 25 grid goes on the terminal: centred on one large enough,
// and in place of it on a smaller one, the size the game needs (the picture
// on a terminal that shows images says the same where it does not fit).
#include <string>

#include "screen/platform.h"

struct GridPlacement {
  bool fits = true;
  // Terminal rows above the grid and columns left of it.
  int rowOffset = 0;
  int columnOffset = 0;
};

// A size the terminal does not say counts as large enough, the grid top-left.
GridPlacement placeGrid(TerminalSize size);

// What a terminal too small for the game shows instead, centred on it: the
// columns and rows needed says what it lacks (40 x 25 for the grid). The
// screen is blank before it.
void appendSizeNotice(TerminalSize size, TerminalSize needed, std::string& out);

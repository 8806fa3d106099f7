#pragma once
// Reads text back from a frame by matching its 8 x 8 cells against the font.
#include <string>
#include "screen/picture.h"


// The character in a cell (rows and columns from 1): its glyph's code, or
// '?' when no glyph in one colour on black matches. A black cell reads ' '.
char cellCharacter(const FrameBuffer& frame, int row, int column);
// The colour of a cell's set pixels, 0 for a black cell.
int cellColor(const FrameBuffer& frame, int row, int column);
// The 40 characters of a row.
std::string rowText(const FrameBuffer& frame, int row);
// Columns first..first+count-1 of a row.
std::string rowText(const FrameBuffer& frame, int row, int first, int count);

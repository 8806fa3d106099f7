#pragma once
// Where the 320 x 200 picture goes on a terminal that shows images: enlarged
// by the largest whole factor that fits the text area's pixels, centred.
#include "screen/platform.h"

struct ImagePlacement {
  // 0 when the picture does not fit even at 1:1, or the pixel size is unknown.
  int factor = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  // The picture's top-left pixel in the text area.
  int left = 0;
  int top = 0;
  bool operator==(const ImagePlacement&) const = default;
};

// limitWidth and limitHeight (0 for none) bound an image, as some terminals
// do; with keepLastRow the picture stays off the last text row, where a
// sixel image would scroll the screen.
ImagePlacement placeImage(const TerminalSize& size, int limitWidth, int limitHeight, bool keepLastRow);

// The columns and rows that would show the picture at 1:1 with the cells
// the terminal has now (with keepLastRow, one row more); the text grid's
// 40 x 25 while their pixel size is unknown.
TerminalSize cellsForPicture(const TerminalSize& size, bool keepLastRow);

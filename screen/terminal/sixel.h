#pragma once
// Rows of the picture as a sixel image (DEC's format for the VT340, which
// xterm, foot, mlterm, WezTerm and others show), enlarged by a whole factor.
#include <string>

#include "screen/picture.h"
#include "screen/terminal/image_placement.h"

// Appends the cursor move and the image of picture rows first..last
// (inclusive) where at puts them. Pixels outside the rows are transparent,
// so the image may start at the cell corner above and left of them.
// Colour register i holds palette entry i, in the format's steps of 1 %.
void appendSixelRows(std::string& out, const FrameBuffer& frame, const Palette& palette, int first, int last,
                     const ImagePlacement& at);

// A component 0-255 as the nearest percentage, as sixel colours carry them.
int sixelPercent(int component);

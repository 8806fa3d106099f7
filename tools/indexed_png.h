#pragma once
// 320 x 200 pictures of the screen as 8-bit indexed PNGs with the palette as PLTE.
#include <string>

#include "screen/picture.h"

// False when the file cannot be written.
bool writeIndexedPng(const std::string& path, const FrameBuffer& frame, const Palette& palette);
// False when the file is missing or not a 320 x 200 8-bit indexed PNG.
bool readIndexedPng(const std::string& path, FrameBuffer& frame, Palette& palette);
// Writes the picture scaled up by a whole factor, nearest-neighbour.
bool writeScaledPng(const std::string& path, const FrameBuffer& frame, const Palette& palette, int factor);

#pragma once
// The window's icon: the menu entry's artwork (dist/pigment-separation.svg)
// made into pixels at build time, for a platform whose windows carry one.
#include <cstdint>

extern const int windowIconWidth;
extern const int windowIconHeight;
// Row by row from the top, each 0xAARRGGBB, not premultiplied.
extern const std::uint32_t windowIconPixels[];

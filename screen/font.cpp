#include "screen/font.h"
// Placeholder: the glyphs land with the font work.
const std::uint8_t fontGlyphs[256][8] = {};

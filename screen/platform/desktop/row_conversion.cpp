#include "screen/platform/desktop/row_conversion.h"

#include <cstring>

#include "screen/picture.h"

namespace {

// Four pixels in one vector register (GCC and Clang vector extensions).
using Lanes = std::uint32_t __attribute__((vector_size(16)));

void store(std::uint32_t* target, Lanes lanes) { std::memcpy(target, &lanes, sizeof lanes); }

Lanes lookUp4(const std::uint8_t* __restrict indexes, const std::uint32_t* __restrict colors) {
  return Lanes{colors[indexes[0]], colors[indexes[1]], colors[indexes[2]], colors[indexes[3]]};
}

static_assert(screenWidth % 4 == 0);

}  // namespace

void convertRow(const std::uint8_t* __restrict indexes, const std::uint32_t* __restrict colors,
                std::uint32_t* __restrict target, int scale) {
  // The loops below compile to 16-byte stores; scale 1 is left to the
  // vectoriser, which the restrict pointers let treat the table as constant.
  switch (scale) {
    case 1:
      for (int x = 0; x < screenWidth; ++x) target[x] = colors[indexes[x]];
      return;
    case 2:
      for (int x = 0; x < screenWidth; x += 4, target += 8) {
        Lanes four = lookUp4(indexes + x, colors);
        store(target, __builtin_shufflevector(four, four, 0, 0, 1, 1));
        store(target + 4, __builtin_shufflevector(four, four, 2, 2, 3, 3));
      }
      return;
    case 3:
      for (int x = 0; x < screenWidth; x += 4, target += 12) {
        Lanes four = lookUp4(indexes + x, colors);
        store(target, __builtin_shufflevector(four, four, 0, 0, 0, 1));
        store(target + 4, __builtin_shufflevector(four, four, 1, 1, 2, 2));
        store(target + 8, __builtin_shufflevector(four, four, 2, 3, 3, 3));
      }
      return;
    default:
      // Four or more copies: whole vectors, the last one overlapping the one
      // before it when scale is not a multiple of four.
      for (int x = 0; x < screenWidth; ++x, target += scale) {
        std::uint32_t color = colors[indexes[x]];
        Lanes same{color, color, color, color};
        for (int k = 0; k < scale - 4; k += 4) store(target + k, same);
        store(target + scale - 4, same);
      }
      return;
  }
}

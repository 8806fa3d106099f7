// The game's angles and delays come from 24-bit random values through a
// long double product rounded to float. On x86 long double has a 64-bit
// mantissa; in the browser's wasm it is IEEE binary128, with 113 bits, which
// holds these products exactly. Rounding through 64 bits could round twice
// differently: for every value the generator can give it does not.
#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr double twoPi = 6.283185307179586;

TEST(ExtendedPrecision, EveryRandomAngleAndDelayRoundsAsInBinary128) {
  int angles = 0;
  int delays = 0;
  for (std::uint32_t k = 0; k < (1u << 24); ++k) {
    double r = static_cast<double>(k) / 16777216.0;
    float x87Angle = static_cast<float>(static_cast<long double>(r) * twoPi);
    float quadAngle = static_cast<float>(static_cast<__float128>(r) * static_cast<__float128>(twoPi));
    float x87Delay = static_cast<float>(static_cast<long double>(r) * 10.0L);
    float quadDelay = static_cast<float>(static_cast<__float128>(r) * 10);
    if (x87Angle != quadAngle && ++angles <= 5) ADD_FAILURE() << "angle of " << k;
    if (x87Delay != quadDelay && ++delays <= 5) ADD_FAILURE() << "delay of " << k;
  }
  EXPECT_EQ(angles, 0);
  EXPECT_EQ(delays, 0);
}

}  // namespace

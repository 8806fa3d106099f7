#pragma once
// Golden pictures: tests/golden/NAME.png, compared pixel for pixel and
// palette entry for entry. On a mismatch the actual picture is left beside it
// as NAME.actual.png and the first differing pixels are named. With
// PIGMENT_UPDATE_GOLDEN=1 in the environment the golden is rewritten instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/picture.h"

::testing::AssertionResult matchesGolden(const std::string& name, const FrameBuffer& frame,
                                         const Palette& palette);
// Compares a picture of colours with the golden picture NAME at 1:1, each
// golden colour passed through convert first; names the first difference.
::testing::AssertionResult showsGolden(const std::string& name, const std::vector<Rgb>& picture,
                                       Rgb (*convert)(Rgb) = nullptr);

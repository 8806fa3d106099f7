#pragma once
// Golden pictures: tests/golden/NAME.png, compared pixel for pixel and
// palette entry for entry. On a mismatch the actual picture is left beside it
// as NAME.actual.png and the first differing pixels are named. With
// PIGMENT_UPDATE_GOLDEN=1 in the environment the golden is rewritten instead.
#include <gtest/gtest.h>

#include <string>
#include "screen/picture.h"


::testing::AssertionResult matchesGolden(const std::string& name, const FrameBuffer& frame,
                                         const Palette& palette);

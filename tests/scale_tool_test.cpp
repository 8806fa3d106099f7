// pigment-scale's command line: the factor is a whole number from 1 to 16,
// written as nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "screen/palette.h"
#include "tools/indexed_png.h"

namespace {

// Each factor is run through the real program by way of the shell. A whole factor in range must
// exit with 0 and leave a picture; the others must exit with 2 and leave none.
TEST(ScaleTool, TakesOnlyAWholeFactorFrom1To16) {
  const std::string folder = PIGMENT_BINARY_DIR "/scale-runs";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  FrameBuffer frame{};
  ASSERT_TRUE(writeIndexedPng(folder + "/in.png", frame, defaultPalette()));
  // 4294967298 is 2^32 + 2 and -4294967294 is -2^32 + 2, so both would pass as 2 if cut to 32
  // bits; the last factor does not fit in 64 bits either.
  const std::pair<const char*, int> cases[] = {
      {"1", 0}, {"16", 0}, {"3", 0},
      {"0", 2}, {"17", 2}, {"-1", 2}, {"", 2}, {"2abc", 2}, {" 2", 2}, {"2.0", 2},
      {"4294967298", 2}, {"-4294967294", 2}, {"99999999999999999999", 2},
  };
  for (const auto& [factor, expected] : cases) {
    const std::string out = folder + "/out.png";
    // A picture left by an earlier factor would spoil the exists check below.
    std::filesystem::remove(out);
    std::string command = std::string("'") + PIGMENT_SCALE + "' '" + folder + "/in.png' '" + out + "' '" + factor +
                          "' 2>'" + folder + "/err.txt'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << factor;
    EXPECT_EQ(WEXITSTATUS(status), expected) << "factor '" << factor << "'";
    EXPECT_EQ(std::filesystem::exists(out), expected == 0) << "factor '" << factor << "'";
  }
}

}  // namespace

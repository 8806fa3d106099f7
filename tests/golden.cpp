/*
 * Turns picture comparisons into gtest results whose messages carry the number of differences and
 * the first few of them. Both functions read the stored picture with readIndexedPng. matchesGolden
 * compares pixel indices and palette entries separately and may write files, while showsGolden
 * looks each index up in the golden's palette, compares colours and writes nothing.
 */
#include "tests/golden.h"

#include <cstdlib>
#include <sstream>

#include "tools/indexed_png.h"

namespace {

std::string goldenPath(const std::string& name, const char* suffix) {
  return std::string(PIGMENT_SOURCE_DIR) + "/tests/golden/" + name + suffix;
}

// The value must be exactly "1"; unset, empty, "0" or "true" all leave the comparison on.
bool updating() {
  const char* update = std::getenv("PIGMENT_UPDATE_GOLDEN");
  return update && std::string(update) == "1";
}

}  // namespace

::testing::AssertionResult matchesGolden(const std::string& name, const FrameBuffer& frame,
                                         const Palette& palette) {
  const std::string expectedPath = goldenPath(name, ".png");
  const std::string actualPath = goldenPath(name, ".actual.png");
  // Updating succeeds as soon as the file is written, so a run in this mode compares nothing.
  if (updating()) {
    if (!writeIndexedPng(expectedPath, frame, palette)) {
      return ::testing::AssertionFailure() << "cannot write " << expectedPath;
    }
    return ::testing::AssertionSuccess();
  }
  FrameBuffer expectedFrame{};
  Palette expectedPalette{};
  if (!readIndexedPng(expectedPath, expectedFrame, expectedPalette)) {
    writeIndexedPng(actualPath, frame, palette);
    return ::testing::AssertionFailure() << "no readable golden " << expectedPath << "; actual picture in "
                                         << actualPath << " (PIGMENT_UPDATE_GOLDEN=1 makes it the golden)";
  }
  std::ostringstream report;
  int differences = 0;
  for (int i = 0; i < 256; ++i) {
    // Entries count even when no pixel uses them.
    if (expectedPalette[i] == palette[i]) continue;
    // Every difference is counted, but only the first five are described.
    if (++differences <= 5) {
      const Rgb& e = expectedPalette[i];
      const Rgb& a = palette[i];
      // The unary plus promotes the 8-bit components to int; without it the stream would print
      // them as characters.
      report << "\n  palette " << i << ": expected (" << +e.red << ", " << +e.green << ", " << +e.blue
             << "), actual (" << +a.red << ", " << +a.green << ", " << +a.blue << ")";
    }
  }
  int pixels = 0;
  for (int i = 0; i < screenWidth * screenHeight; ++i) {
    if (expectedFrame[i] == frame[i]) continue;
    if (++pixels <= 10) {
      // Pixels lie row after row: at a width of 320, i = 650 is pixel (10, 2).
      report << "\n  pixel (" << i % screenWidth << ", " << i / screenWidth << "): expected " << +expectedFrame[i]
             << ", actual " << +frame[i];
    }
  }
  if (differences == 0 && pixels == 0) {
    // A match removes the picture an earlier failing run may have left.
    std::remove(actualPath.c_str());
    return ::testing::AssertionSuccess();
  }
  writeIndexedPng(actualPath, frame, palette);
  return ::testing::AssertionFailure() << name << ": " << pixels << " pixels and " << differences
                                       << " palette entries differ; actual picture in " << actualPath
                                       << report.str();
}

::testing::AssertionResult showsGolden(const std::string& name, const std::vector<Rgb>& picture,
                                       Rgb (*convert)(Rgb)) {
  FrameBuffer frame{};
  Palette palette{};
  const std::string path = goldenPath(name, ".png");
  if (!readIndexedPng(path, frame, palette)) return ::testing::AssertionFailure() << "cannot read " << path;
  int differences = 0;
  std::string report;
  for (int i = 0; i < screenWidth * screenHeight; ++i) {
    // Two indices with the same colour count as equal here, unlike in matchesGolden.
    Rgb want = palette[frame[i]];
    if (convert) want = convert(want);
    // The caller must pass at least screenWidth * screenHeight colours, row after row.
    if (picture[i] == want) continue;
    if (++differences <= 5) {
      report += "\n  pixel " + std::to_string(i % screenWidth) + ", " + std::to_string(i / screenWidth) +
                ": (" + std::to_string(picture[i].red) + ", " + std::to_string(picture[i].green) + ", " +
                std::to_string(picture[i].blue) + "), golden (" + std::to_string(want.red) + ", " +
                std::to_string(want.green) + ", " + std::to_string(want.blue) + ")";
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels unlike " << name << ".png:" << report;
}

// pigment-scale: a screen picture scaled up by a whole factor, nearest-neighbour,
// still indexed with its palette.
#include <cstdio>
#include <string>

#include "screen/options.h"
#include "tools/indexed_png.h"

int main(int argc, char** argv) {
  // As the game's --scale takes it.
  int factor = argc == 4 ? parseScale(argv[3]) : 0;
  if (!factor) {
    std::fprintf(stderr, "usage: pigment-scale IN.png OUT.png FACTOR (1 to 16)\n");
    return 2;
  }
  FrameBuffer frame{};
  Palette palette{};
  if (!readIndexedPng(argv[1], frame, palette)) {
    std::fprintf(stderr, "pigment-scale: %s is no 320 x 200 indexed picture\n", argv[1]);
    return 1;
  }
  if (!writeScaledPng(argv[2], frame, palette, factor)) {
    std::fprintf(stderr, "pigment-scale: cannot write %s\n", argv[2]);
    return 1;
  }
}

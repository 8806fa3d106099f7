#pragma once
// A terminal that shows images, for tests: sixel images and the kitty
// graphics protocol's images (transmitted, placed, updated in place and
// deleted) painted on a canvas of pixels, read back from the layer's bytes.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "screen/picture.h"
#include "screen/terminal/image_placement.h"

struct ImageTerminalEmulator {
  int columns, rows, cellWidth, cellHeight;
  // Where text and sixel images go: pixels with no image are unpainted.
  std::vector<Rgb> canvas;
  std::vector<bool> painted;
  int row = 1;
  int column = 1;
  struct KittyImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    // Placed at that pixel of the text area; -1 while not placed.
    int x = -1, y = -1;
  };
  std::map<int, KittyImage> kittyImages;
  // What broke the protocol, for the test to report; empty when nothing.
  std::string fault;

  // Cells of the size's pixels shared out evenly.
  explicit ImageTerminalEmulator(const TerminalSize& size);
  void feed(std::string_view bytes);
  // The pixel as shown: a kitty image over the canvas; unpainted pixels read (1, 2, 3).
  Rgb at(int x, int y) const;
  // The 320 x 200 picture read back where at places it; false (with fault
  // set) when a block of factor x factor pixels is not all one colour.
  bool picture(const ImagePlacement& at, std::vector<Rgb>& out);

 private:
  std::string pending;
  void sixel(std::string_view body);
  void kitty(std::string_view body);
  std::string kittyData;
  std::map<char, int> kittyKeys;
};

// A colour as a sixel image carries it (in steps of 1 %), and as the
// emulator shows it again.
Rgb throughSixel(Rgb color);

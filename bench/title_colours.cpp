// How fast the title's colours move, as the window shows them: watches the
// first title letter (text row 12, column 4) of the window with the given
// title for the given seconds and prints the mean time between two colour
// steps and the period of a whole cycle of the 14 colours, in ms.
//
//     titleColours TITLE SECONDS
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/clock_seconds.h"
#include "tests/x_window.h"

namespace {

// The most frequent colour of the letter's cell other than the black background.
unsigned long letterColour(Display* display, Window window) {
  XImage* image = XGetImage(display, window, 24, 88, 8, 8, AllPlanes, ZPixmap);
  if (!image) return 0;
  std::map<unsigned long, int> seen;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      if (pixel) ++seen[pixel];
    }
  }
  XDestroyImage(image);
  unsigned long best = 0;
  int most = 0;
  for (auto [pixel, count] : seen) {
    if (count > most) best = pixel, most = count;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: titleColours TITLE SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  Window window = findWindow(display, DefaultRootWindow(display), argv[1]);
  if (!window) {
    std::fprintf(stderr, "no window titled %s\n", argv[1]);
    return 1;
  }
  double until = now() + std::atof(argv[2]);
  std::vector<double> steps;
  std::vector<unsigned long> colours;
  unsigned long last = letterColour(display, window);
  while (now() < until) {
    unsigned long colour = letterColour(display, window);
    if (colour && colour != last) {
      steps.push_back(now());
      colours.push_back(colour);
      last = colour;
    }
  }
  XCloseDisplay(display);
  if (steps.size() < 30) {
    std::fprintf(stderr, "only %zu colour steps seen\n", steps.size());
    return 1;
  }
  // A cycle: from one step to the next step to the same colour.
  std::vector<double> cycles;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (std::size_t j = i + 1; j < steps.size(); ++j) {
      if (colours[j] == colours[i]) {
        cycles.push_back(steps[j] - steps[i]);
        break;
      }
    }
  }
  double cycle = 0;
  for (double c : cycles) cycle += c;
  cycle /= static_cast<double>(cycles.size());
  double step = (steps.back() - steps.front()) / static_cast<double>(steps.size() - 1);
  std::printf("step_ms %.3f cycle_ms %.2f steps %zu\n", step * 1e3, cycle * 1e3, steps.size());
  return 0;
}

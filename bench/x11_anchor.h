#pragma once
// The least a refresh can cost on X11: changed rows of an 8-bit frame turned
// into 32-bit pixels through a palette and put into a window with MIT-SHM.
#include <vector>

#include "bench/cycle_phases.h"

// Runs the raw X11 loop for the given time on the calling thread, one cycle
// every 10 ms, each converting and putting changedRows rows (24 or 200),
// every pixel scale x scale in a window of 320 x 200 times scale; its phases
// are marked as the layer's are. Empty without X.
std::vector<CycleSample> runX11Anchor(int changedRows, double seconds, int scale = 1);

// The rows of a text line printed on rows 12, 14 and 25 of the text grid, the
// title screen's share of each refresh; all 200 rows otherwise.
std::vector<int> anchorRows(int changedRows);

#pragma once
// The least a refresh can cost on X11: changed rows of an 8-bit frame turned
// into 32-bit pixels through a palette and put into a window with MIT-SHM.
#include <vector>

// One refresh cycle as a display loop sees it.
struct CycleSample {
  double wallSeconds;
  double cpuSeconds;
  int changedRows;
  bool presented;
};

// Runs the raw X11 loop for the given time, one cycle every 10 ms, each
// converting and putting changedRows rows (24 or 200); empty without X.
std::vector<CycleSample> runX11Anchor(int changedRows, double seconds);

// The rows of a text line printed on rows 12, 14 and 25 of the text grid, the
// title screen's share of each refresh; all 200 rows otherwise.
std::vector<int> anchorRows(int changedRows);

#pragma once
// The graphics screen's state while it is open. Written only under the
// display lock (see display_lock.h).
#include "screen/picture.h"
#include "screen/text_grid.h"

struct ScreenState {
  FrameBuffer frame{};
  Palette palette{};
  // Rows whose picture may have changed: pixels written or the palette set.
  RowFlags changedRows{};
  // The rows among them whose pixels were written; a palette change writes
  // none, and the display finds its rows from the colours instead.
  RowFlags writtenRows{};
  TextGrid text;
  float defaultAspect = 0;
};

// The open graphics screen, or null while there is none.
extern ScreenState* graphicsScreen;

// Marks pixel rows first..last (inclusive, clipped to the screen) written
// and changed. Call with the display lock held and a screen open.
inline void markRowsChanged(int firstRow, int lastRow) {
  if (firstRow < 0) firstRow = 0;
  if (lastRow >= screenHeight) lastRow = screenHeight - 1;
  for (int y = firstRow; y <= lastRow; ++y) {
    graphicsScreen->changedRows[y] = true;
    graphicsScreen->writtenRows[y] = true;
  }
}

inline void markAllRowsChanged() { markRowsChanged(0, screenHeight - 1); }

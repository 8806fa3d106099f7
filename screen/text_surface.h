#pragma once
// Where the text operations go: the graphics screen, the terminal's grid
// while the game plays without a window, or the plain console before and
// after graphics. setScreenMode chooses the live one; each text operation
// calls it under the display lock.
#include <optional>
#include <string_view>

struct TextSurface {
  // One print call's bytes, control characters included.
  void (*print)(std::string_view bytes);
  // 0 keeps a coordinate; other values outside the grid leave the cursor.
  void (*locate)(int row, int column);
  // Blanks in the background colour, cursor top-left.
  void (*clear)();
  // The background only when given.
  void (*setColor)(int foreground, std::optional<int> background);
};

extern const TextSurface graphicsTextSurface;
extern const TextSurface terminalGridSurface;
extern const TextSurface consoleSurface;

// Chosen by setScreenMode; read and changed under the display lock.
extern const TextSurface* liveTextSurface;

#include "screen/terminal/image_placement.h"

#include <algorithm>

#include "screen/picture.h"
#include "screen/text_grid.h"

namespace {

constexpr int largestFactor = 16;

}  // namespace

ImagePlacement placePicture(const TerminalSize& size, int limitWidth, int limitHeight, bool keepLastRow) {
  ImagePlacement at;
  if (size.columns <= 0 || size.rows <= 0 || size.pixelWidth <= 0 || size.pixelHeight <= 0) return at;
  // Terminals count their inner border in: whole cells only.
  at.cellWidth = size.pixelWidth / size.columns;
  at.cellHeight = size.pixelHeight / size.rows;
  if (at.cellWidth <= 0 || at.cellHeight <= 0) return {};
  int width = at.cellWidth * size.columns;
  int height = at.cellHeight * (keepLastRow ? size.rows - 1 : size.rows);
  // An image starts at a cell's corner: up to a cell of padding comes first.
  if (limitWidth > 0) width = std::min(width, limitWidth - at.cellWidth);
  if (limitHeight > 0) height = std::min(height, limitHeight - at.cellHeight);
  at.factor = std::min({width / screenWidth, height / screenHeight, largestFactor});
  if (at.factor <= 0) return {};
  at.left = (at.cellWidth * size.columns - screenWidth * at.factor) / 2;
  int rowsHeight = at.cellHeight * (keepLastRow ? size.rows - 1 : size.rows);
  at.top = std::max(0, (rowsHeight - screenHeight * at.factor) / 2);
  return at;
}

TerminalSize cellsForPicture(const TerminalSize& size, bool keepLastRow) {
  if (size.columns <= 0 || size.rows <= 0) return {textColumns, textRows};
  int cellWidth = size.pixelWidth / size.columns;
  int cellHeight = size.pixelHeight / size.rows;
  if (cellWidth <= 0 || cellHeight <= 0) return {textColumns, textRows};
  return {(screenWidth + cellWidth - 1) / cellWidth, (screenHeight + cellHeight - 1) / cellHeight + (keepLastRow ? 1 : 0)};
}

/*
 * Works in whole pixels per cell, rounded down: one function turns the terminal's size into a
 * scale and offsets for the picture, the other turns the picture's size back into the cells it
 * needs. Neither keeps any state.
 */
#include "screen/terminal/image_placement.h"

#include <algorithm>

#include "screen/options.h"
#include "screen/picture.h"
#include "screen/picture_layout.h"
#include "screen/text_grid.h"

ImagePlacement placeImage(const TerminalSize& size, int limitWidth, int limitHeight, bool keepLastRow) {
  ImagePlacement at;
  if (size.columns <= 0 || size.rows <= 0 || size.pixelWidth <= 0 || size.pixelHeight <= 0) return at;
  // Terminals count their inner border in: whole cells only.
  at.cellWidth = size.pixelWidth / size.columns;
  at.cellHeight = size.pixelHeight / size.rows;
  if (at.cellWidth <= 0 || at.cellHeight <= 0) return {};
  int rowsHeight = at.cellHeight * (keepLastRow ? size.rows - 1 : size.rows);
  int width = at.cellWidth * size.columns;
  int height = rowsHeight;
  // An image starts at a cell's corner: up to a cell of padding comes first.
  if (limitWidth > 0) width = std::min(width, limitWidth - at.cellWidth);
  if (limitHeight > 0) height = std::min(height, limitHeight - at.cellHeight);
  // Too little room even for 1:1 gives an all-zero result, cell sizes included, so factor has to
  // be checked before anything is divided by them.
  if (width < screenWidth || height < screenHeight) return {};
  at.factor = largestScaleWithin(largestScale, width, height, PixelAspect::square);
  PictureSize picture = scaledPictureSize(at.factor, PixelAspect::square);
  at.left = (at.cellWidth * size.columns - picture.width) / 2;
  at.top = std::max(0, (rowsHeight - picture.height) / 2);
  return at;
}

TerminalSize cellsForPicture(const TerminalSize& size, bool keepLastRow) {
  if (size.columns <= 0 || size.rows <= 0) return {textColumns, textRows};
  int cellWidth = size.pixelWidth / size.columns;
  int cellHeight = size.pixelHeight / size.rows;
  if (cellWidth <= 0 || cellHeight <= 0) return {textColumns, textRows};
  // Rounded up, so a partly covered cell counts: cells of 9 x 18 pixels give 328 / 9 = 36 columns
  // and 217 / 18 = 12 rows, or 13 with keepLastRow.
  return {(screenWidth + cellWidth - 1) / cellWidth, (screenHeight + cellHeight - 1) / cellHeight + (keepLastRow ? 1 : 0)};
}

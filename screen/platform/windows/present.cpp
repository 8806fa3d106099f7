// The picture into the window: the 8-bit rows through a 256-entry colour
// table (a DIB), at a whole-number scale with square pixels or 4:3 ones,
// centred on black.
#include <windows.h>

#include <algorithm>

#include "screen/options.h"
#include "screen/picture_layout.h"
#include "screen/platform.h"
#include "screen/platform/windows/window.h"

namespace {

// A BITMAPINFO with room for its 256 colours.
struct ColorTableInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

ColorTableInfo info;

// Where the picture sits in the client area; false while minimised.
bool clientPlacement(Placement& at) {
  RECT client;
  if (!GetClientRect(win32Window.handle, &client)) return false;
  int width = client.right - client.left, height = client.bottom - client.top;
  PictureSize smallest = scaledPictureSize(1, layerOptions.aspect);
  if (width < smallest.width || height < smallest.height) return false;
  at = placePicture(width, height, layerOptions.aspect);
  return true;
}

void takeColors(const Palette& palette) {
  for (int i = 0; i < 256; ++i) {
    // RGBQUAD is blue, green, red.
    info.colors[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
  }
}

// Rows first..first+count-1 of the picture as one DIB of that many rows,
// stretched to the screen rows they take.
void paintBand(const FrameBuffer& frame, const Placement& at, int first, int count) {
  BITMAPINFOHEADER& header = info.header;
  header.biSize = sizeof header;
  header.biWidth = screenWidth;
  header.biHeight = -count;  // top-down
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biClrUsed = 256;
  int top = firstScreenRow(first, at.scale, at.aspect);
  int bottom = firstScreenRow(first + count, at.scale, at.aspect);
  StretchDIBits(win32Window.dc, at.left, at.top + top, screenWidth * at.scale, bottom - top, 0, 0, screenWidth,
                count, &frame[static_cast<std::size_t>(first) * screenWidth],
                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

// With square pixels a band of rows goes in one piece; at 4:3 each row by
// itself, so that it takes exactly its rows of the pattern.
void paintRows(const FrameBuffer& frame, const Placement& at, int first, int count) {
  if (at.aspect == PixelAspect::square) return paintBand(frame, at, first, count);
  for (int y = first; y < first + count; ++y) paintBand(frame, at, y, 1);
}

void paintBorders(const Placement& at) {
  RECT client;
  GetClientRect(win32Window.handle, &client);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  PictureSize size = scaledPictureSize(at.scale, at.aspect);
  int right = at.left + size.width, bottom = at.top + size.height;
  RECT bands[] = {{0, 0, client.right, at.top},
                  {0, bottom, client.right, client.bottom},
                  {0, at.top, at.left, bottom},
                  {right, at.top, client.right, bottom}};
  for (const RECT& band : bands) {
    if (band.right > band.left && band.bottom > band.top) FillRect(win32Window.dc, &band, black);
  }
}

// The whole picture, black round it; still owed while minimised.
void paintWholePicture(const FrameBuffer& frame) {
  Placement at;
  if (!win32Window.dc || !clientPlacement(at)) return;
  paintBorders(at);
  paintRows(frame, at, 0, screenHeight);
  win32Window.repaintAll = false;
}

}  // namespace

void platformShowRows(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows) {
  if (!win32Window.handle) return;
  bool any = std::find(rows.begin(), rows.end(), true) != rows.end();
  if (!any && !win32Window.repaintAll) return;
  // A palette change hands out every row showing an entry that changed.
  takeColors(palette);
  if (win32Window.repaintAll) return paintWholePicture(frame);
  Placement at;
  if (!clientPlacement(at)) return;
  for (int y = 0; y < screenHeight;) {
    if (!rows[y]) {
      ++y;
      continue;
    }
    int first = y;
    while (y < screenHeight && rows[y]) ++y;
    paintRows(frame, at, first, y - first);
  }
}

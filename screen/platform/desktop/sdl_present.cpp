// The picture into the window surface: only the rows the layer hands out,
// converted through the palette, scaled by whole factors in full screen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "screen/options.h"
#include "screen/picture_layout.h"
#include "screen/platform.h"
#include "screen/platform/desktop/row_conversion.h"
#include "screen/platform/desktop/sdl_window.h"

namespace {

struct Presenter {
  // The surface the last picture went into; a new one must be painted whole.
  SDL_Surface* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  // The palette as the surface's pixel values, and the palette they came from.
  std::array<std::uint32_t, 256> colors{};
  Palette mappedPalette{};
  bool colorsMapped = false;
  // One screen row, scaled, before it goes into the surface.
  std::vector<std::uint32_t> line;
};

Presenter presenter;

// Maps only the entries that changed, looked for sixteen at a time: a
// palette change is usually one entry.
void mapColors(const SDL_PixelFormat* format, const Palette& palette) {
  constexpr int block = 16;
  for (int first = 0; first < 256; first += block) {
    if (presenter.colorsMapped &&
        std::memcmp(&palette[first], &presenter.mappedPalette[first], block * sizeof(Rgb)) == 0) {
      continue;
    }
    for (int i = first; i < first + block; ++i) {
      presenter.colors[i] = SDL_MapRGB(format, palette[i].red, palette[i].green, palette[i].blue);
      presenter.mappedPalette[i] = palette[i];
    }
  }
  presenter.colorsMapped = true;
}

// Converts picture row y into the surface, each pixel scale wide and as many
// rows tall as the row pattern gives it, clipped to the surface. 32-bit rows
// are converted in place and copied down.
void convertRowInto(SDL_Surface* surface, const Placement& at, const std::uint8_t* source, int y) {
  int scale = at.scale;
  int firstColumn = std::max(0, -at.left);
  int lastColumn = std::min(screenWidth * scale, surface->w - at.left);
  int firstRow = std::max(0, at.top + firstScreenRow(y, scale, at.aspect));
  int endRow = std::min(surface->h, at.top + firstScreenRow(y + 1, scale, at.aspect));
  if (firstColumn >= lastColumn || firstRow >= endRow) return;
  int bytes = surface->format->BytesPerPixel;
  auto rowStart = [&](int targetY) {
    return static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(targetY) * surface->pitch +
           static_cast<std::ptrdiff_t>(at.left + firstColumn) * bytes;
  };
  bool inPlace = bytes == 4 && firstColumn == 0 && lastColumn == screenWidth * scale;
  std::uint32_t* line;
  if (inPlace) {
    line = reinterpret_cast<std::uint32_t*>(rowStart(firstRow));
  } else {
    presenter.line.resize(static_cast<std::size_t>(screenWidth * scale));
    line = presenter.line.data();
  }
  convertRow(source, presenter.colors.data(), line, scale);
  std::size_t width = static_cast<std::size_t>(lastColumn - firstColumn);
  for (int targetY = firstRow; targetY < endRow; ++targetY) {
    std::uint8_t* target = rowStart(targetY);
    if (inPlace) {
      if (targetY != firstRow) std::memcpy(target, line, width * 4);
    } else if (bytes == 4) {
      std::memcpy(target, line + firstColumn, width * 4);
    } else {
      // Deeper than 8 bits but not 32: the value's bytes, in memory order.
      for (int x = firstColumn; x < lastColumn; ++x, target += bytes) {
        const auto* value = reinterpret_cast<const std::uint8_t*>(line + x);
        std::memcpy(target, SDL_BYTEORDER == SDL_BIG_ENDIAN ? value + 4 - bytes : value, static_cast<std::size_t>(bytes));
      }
    }
  }
}

}  // namespace

void forgetWindowSurface() { presenter = Presenter{}; }

void platformShowRows(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows) {
  if (!sdlWindow.window) return;
  if (sdlWindow.ownBuffers) return showRowsInOwnBuffers(frame, palette, rows);
  bool any = sdlWindow.repaintAll;
  for (int y = 0; y < screenHeight && !any; ++y) any = rows[y];
  if (!any) return;
  // A size change invalidates the surface; SDL makes a new one here.
  SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow.window);
  if (!surface) {
    // The rows are lost with the surface: the next one gets the whole picture.
    sdlWindow.repaintAll = true;
    return;
  }
  if (surface != presenter.surface || surface->w != presenter.surfaceWidth || surface->h != presenter.surfaceHeight) {
    presenter.surface = surface;
    presenter.surfaceWidth = surface->w;
    presenter.surfaceHeight = surface->h;
    presenter.colorsMapped = false;
    sdlWindow.repaintAll = true;
  }
  mapColors(surface->format, palette);
  Placement at = placePicture(surface->w, surface->h, layerOptions.aspect);
  bool all = sdlWindow.repaintAll;
  if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  std::array<SDL_Rect, screenHeight / 2 + 1> spans;
  int spanCount = 0;
  for (int y = 0; y < screenHeight; ++y) {
    if (!all && !rows[y]) continue;
    convertRowInto(surface, at, &frame[static_cast<std::size_t>(y) * screenWidth], y);
    int top = at.top + firstScreenRow(y, at.scale, at.aspect);
    int height = firstScreenRow(y + 1, at.scale, at.aspect) - firstScreenRow(y, at.scale, at.aspect);
    if (spanCount > 0 && spans[spanCount - 1].y + spans[spanCount - 1].h == top) {
      spans[spanCount - 1].h += height;
    } else {
      spans[spanCount++] = SDL_Rect{at.left, top, screenWidth * at.scale, height};
    }
  }
  if (all) {
    SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_UpdateWindowSurfaceRects(sdlWindow.window, &whole, 1);
  } else {
    // Clipped to the surface: the picture may be larger than a window still settling.
    SDL_Rect bounds{0, 0, surface->w, surface->h};
    int kept = 0;
    for (int i = 0; i < spanCount; ++i) {
      if (SDL_IntersectRect(&spans[i], &bounds, &spans[kept])) ++kept;
    }
    if (kept > 0) SDL_UpdateWindowSurfaceRects(sdlWindow.window, spans.data(), kept);
  }
  sdlWindow.repaintAll = false;
}

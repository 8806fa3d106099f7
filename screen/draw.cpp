#include "screen/draw.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "screen/display_lock.h"
#include "screen/display_wake.h"
#include "screen/screen_state.h"

namespace {

constexpr double twoPi = 6.283185307179586;
// Radii beyond this draw nothing: far past the screen, and it keeps the
// midpoint sums well inside 64 bits and the number of arc samples bounded.
constexpr float maxRadius = 65536.0f;
// A centre further out cannot bring an outline of maxRadius onto the screen.
constexpr float maxCentre = 1048576.0f;
// The game's angles need at most one turn of ordering; huge ones would need
// millions, or never finish once a turn no longer changes the float.
constexpr int maxOrderingTurns = 1 << 16;

using Extended = long double;

// Single-precision rounding that overflows to infinity instead of being undefined.
float toSingle(double value) {
  if (std::fabs(value) > FLT_MAX) return value > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(value);
}

// Flags each row of the set in the screen's changed rows.
void markRows(const RowFlags& rows) {
  for (int y = 0; y < screenHeight; ++y) {
    if (rows[y]) markRowsChanged(y, y);
  }
  noteChange();
}

// Sets single pixels of one colour, skipping those off the screen.
struct Plotter {
  FrameBuffer& frame;
  std::uint8_t color;
  RowFlags rows{};

  void plot(std::int64_t x, std::int64_t y) {
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
    frame[static_cast<std::size_t>(y * screenWidth + x)] = color;
    rows[static_cast<std::size_t>(y)] = true;
  }
};

// Integer midpoint walk outwards from the centre row.
void drawClosedEllipse(Plotter& plotter, int cx, int cy, float rx, float ry) {
  std::int64_t xl = static_cast<std::int64_t>(Extended(cx) - rx);
  std::int64_t xr = static_cast<std::int64_t>(Extended(cx) + rx);
  std::int64_t yd = cy;
  std::int64_t yu = cy;
  plotter.plot(xl, cy);
  plotter.plot(xr, cy);
  const auto a = static_cast<std::int64_t>(Extended(rx) * rx);
  const auto b = static_cast<std::int64_t>(Extended(ry) * ry);
  std::int64_t n = static_cast<std::int64_t>(rx);
  std::int64_t e = static_cast<std::int64_t>(Extended(rx) * Extended(b));
  std::int64_t sx = 2 * e;
  std::int64_t sy = 0;
  while (n > 0) {
    if (e > 0) {
      ++yd;
      --yu;
      sy += 2 * a;
      e -= sy;
    }
    if (e <= 0) {
      --n;
      ++xl;
      --xr;
      sx -= 2 * b;
      e += sx;
    }
    // The rows only move away from the centre: once both are off the screen, so is the rest.
    if (yu < 0 && yd >= screenHeight) break;
    plotter.plot(xl, yd);
    plotter.plot(xr, yd);
    plotter.plot(xl, yu);
    plotter.plot(xr, yu);
  }
}

// Samples the outline from start to end counter-clockwise, in single precision.
void drawArc(Plotter& plotter, int cx, int cy, float rx, float ry, float start, float end) {
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  int turns = 0;
  while (start > end) {
    if (++turns > maxOrderingTurns) return;
    end = toSingle(end + twoPi);
  }
  while (double(end) - start > twoPi) {
    if (++turns > maxOrderingTurns) return;
    start = toSingle(start + twoPi);
  }
  const double root = std::sqrt(double(rx)) * std::sqrt(double(ry)) * 1.5;
  const float step = root == 0 ? INFINITY : toSingle(1.0 / root);
  const float limit = toSingle(double(end) + double(step) / 2);
  float theta = start;
  if (!(theta < limit)) return;
  for (;;) {
    // Products in extended precision, rounded once to single; the radii keep them in range.
    const auto x = static_cast<float>(Extended(std::cos(double(theta))) * rx);
    const auto y = static_cast<float>(Extended(std::sin(double(theta))) * ry);
    plotter.plot(cx + static_cast<std::int64_t>(std::round(x)), cy - static_cast<std::int64_t>(std::round(y)));
    // The sum is tested before it is rounded to single precision.
    const double next = double(theta) + step;
    if (!(next < limit)) break;
    const float rounded = toSingle(next);
    // A step lost in rounding would repeat this point for ever.
    if (rounded == theta) break;
    theta = rounded;
  }
}

// Rounds half away from zero; false when the pixel lies outside +-bound.
bool roundToPixel(float value, float bound, int& pixel) {
  const float rounded = std::round(value);
  if (!(std::fabs(rounded) <= bound)) return false;
  pixel = static_cast<int>(rounded);
  return true;
}

// One horizontal run of the fill's region.
struct Span {
  int y, left, right;
};

// The 4-connected region around the seed that avoids the border colour, as runs.
std::vector<Span> findRegion(const FrameBuffer& frame, int seedX, int seedY, std::uint8_t border) {
  // A pixel is closed once it is a border pixel or already in a run.
  std::vector<std::uint8_t> closed(frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i) closed[i] = frame[i] == border;
  std::vector<Span> spans;
  std::vector<std::pair<int, int>> pending{{seedX, seedY}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    std::uint8_t* line = &closed[static_cast<std::size_t>(y * screenWidth)];
    if (line[x]) continue;
    // The run reaches to the nearest closed pixel, or the screen's edge, on either side.
    int left = x;
    while (left > 0 && !line[left - 1]) --left;
    const auto* after = static_cast<const std::uint8_t*>(
        std::memchr(line + x, 1, static_cast<std::size_t>(screenWidth - x)));
    const int right = after ? static_cast<int>(after - line) - 1 : screenWidth - 1;
    std::memset(line + left, 1, static_cast<std::size_t>(right - left + 1));
    spans.push_back({y, left, right});
    // Every open run above and below the span is reached; one pending pixel per run.
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= screenHeight) continue;
      const std::uint8_t* next = &closed[static_cast<std::size_t>(ny * screenWidth)];
      int nx = left;
      while (nx <= right) {
        const auto length = static_cast<std::size_t>(right - nx + 1);
        const auto* open = static_cast<const std::uint8_t*>(std::memchr(next + nx, 0, length));
        if (!open) break;
        nx = static_cast<int>(open - next);
        pending.emplace_back(nx, ny);
        const auto* shut = static_cast<const std::uint8_t*>(
            std::memchr(next + nx, 1, static_cast<std::size_t>(right - nx + 1)));
        if (!shut) break;
        nx = static_cast<int>(shut - next);
      }
    }
  }
  return spans;
}

}  // namespace

void drawEllipseArc(float centerX, float centerY, float radius, int colorIndex, float aspect,
                    float startAngle, float endAngle) {
  if (!graphicsScreen || !(radius > 0)) return;
  int cx = 0;
  int cy = 0;
  if (!roundToPixel(centerX, maxCentre, cx) || !roundToPixel(centerY, maxCentre, cy)) return;
  if (aspect == 0) aspect = graphicsScreen->defaultAspect;
  float rx = radius;
  float ry = radius * aspect;
  if (aspect > 1) {
    ry = radius;
    rx = radius / aspect;
  }
  if (!(std::fabs(rx) <= maxRadius && std::fabs(ry) <= maxRadius)) return;

  DisplayGuard guard(displayLock);
  Plotter plotter{graphicsScreen->frame, static_cast<std::uint8_t>(colorIndex & 255)};
  if (startAngle == 0 && endAngle == fullCircleEnd) {
    drawClosedEllipse(plotter, cx, cy, rx, ry);
  } else {
    drawArc(plotter, cx, cy, rx, ry, startAngle, endAngle);
  }
  markRows(plotter.rows);
}

void floodFill(float seedX, float seedY, int fillColor, std::optional<int> borderColor) {
  if (!graphicsScreen) return;
  const auto fill = static_cast<std::uint8_t>(fillColor & 255);
  const auto border = borderColor ? static_cast<std::uint8_t>(*borderColor & 255) : fill;
  int x = 0;
  int y = 0;
  if (!roundToPixel(seedX, screenWidth, x) || !roundToPixel(seedY, screenHeight, y)) return;
  if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
  FrameBuffer& frame = graphicsScreen->frame;
  if (frame[static_cast<std::size_t>(y * screenWidth + x)] == border) return;
  // Only this thread changes pixels, so the search can read them unlocked.
  const std::vector<Span> spans = findRegion(frame, x, y, border);

  DisplayGuard guard(displayLock);
  RowFlags rows{};
  for (const Span& span : spans) {
    std::memset(&frame[static_cast<std::size_t>(span.y * screenWidth + span.left)], fill,
                static_cast<std::size_t>(span.right - span.left + 1));
    rows[static_cast<std::size_t>(span.y)] = true;
  }
  markRows(rows);
}

// The graphics screen as a text surface: glyphs of the font drawn into the
// frame buffer, each rewriting its whole cell.
#include <array>
#include <bit>
#include <cstring>

#include "screen/font.h"
#include "screen/print_call.h"
#include "screen/screen_state.h"
#include "screen/text_surface.h"

namespace {

constexpr int cellSize = 8;

// For each glyph row byte, 0xFF in the bytes of its set pixels (leftmost
// pixel at the lowest address), so a cell row is written with one 8-byte store.
constexpr std::array<std::uint64_t, 256> makeRowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> bytes{};
    for (int x = 0; x < 8; ++x) bytes[x] = (bits & (0x80 >> x)) ? 0xFF : 0x00;
    masks[bits] = std::bit_cast<std::uint64_t>(bytes);
  }
  return masks;
}
constexpr std::array<std::uint64_t, 256> rowMasks = makeRowMasks();

constexpr std::uint64_t repeatByte(std::uint8_t value) { return value * 0x0101010101010101ull; }

// The screen as printCall sees it.
struct ScreenSurface {
  ScreenState& screen;
  TextGrid& text;

  void putGlyph(std::uint8_t code) {
    std::uint64_t foreground = repeatByte(text.foregroundColor);
    std::uint64_t background = repeatByte(text.backgroundColor);
    int top = (text.cursorRow - 1) * cellSize;
    std::uint8_t* pixel = &screen.frame[top * screenWidth + (text.cursorColumn - 1) * cellSize];
    for (int y = 0; y < cellSize; ++y, pixel += screenWidth) {
      std::uint64_t mask = rowMasks[fontGlyphs[code][y]];
      std::uint64_t row = (foreground & mask) | (background & ~mask);
      std::memcpy(pixel, &row, sizeof row);
    }
    // A cell never leaves the screen: no clipping, and two 8-byte stores.
    bool* changed = &screen.changedRows[top];
    bool* written = &screen.writtenRows[top];
    for (int y = 0; y < cellSize; ++y) changed[y] = written[y] = true;
  }

  void scrollUp(int rows) {
    int top = (text.windowTop - 1) * cellSize;
    int bottom = text.windowBottom * cellSize;
    int shift = rows * cellSize;
    std::uint8_t* frame = screen.frame.data();
    std::memmove(frame + top * screenWidth, frame + (top + shift) * screenWidth,
                 static_cast<std::size_t>(bottom - top - shift) * screenWidth);
    std::memset(frame + (bottom - shift) * screenWidth, text.backgroundColor,
                static_cast<std::size_t>(shift) * screenWidth);
    markRowsChanged(top, bottom - 1);
  }
};

void print(std::string_view bytes) {
  ScreenSurface surface{*graphicsScreen, graphicsScreen->text};
  printCall(surface, bytes);
}

void locate(int row, int column) { moveCursor(graphicsScreen->text, row, column); }

void clear() {
  ScreenState& screen = *graphicsScreen;
  screen.frame.fill(screen.text.backgroundColor);
  markAllRowsChanged();
  homeCursor(screen.text);
}

void setColor(int foreground, std::optional<int> background) {
  TextGrid& text = graphicsScreen->text;
  text.foregroundColor = static_cast<std::uint8_t>(foreground & 255);
  if (background) text.backgroundColor = static_cast<std::uint8_t>(*background & 255);
}

}  // namespace

const TextSurface graphicsTextSurface{print, locate, clear, setColor};

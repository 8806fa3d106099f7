// Text and drawing on the graphics screen of the headless platform, with any
// arguments: NaN, infinities, huge and tiny values, any colour, any text.
// The cursor stays on the grid, the palette and the rest of the screen's
// state stay as they were, drawing sets only pixels of its own colour, every
// changed pixel's row is marked for the window, and the string operations
// give what they say.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "screen/display.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen_state.h"
#include "screen/text.h"

namespace {

// Sets the mode on the first call only; later inputs in the same process get the same pointer
// back. checkScreen compares graphicsScreen with it, which catches an operation that replaces the
// screen.
ScreenState& openScreen() {
  static ScreenState* const screen = [] {
    setScreenMode(13);
    require(graphicsScreen != nullptr, "the headless platform opens the graphics screen");
    return graphicsScreen;
  }();
  return *screen;
}

// What one operation may change: which pixels, to which colour, and the text grid or not.
struct Effect {
  // The defaults allow everything, as clearing and printing need; the other operations narrow them
  // before checkScreen runs.
  bool pixels = true;
  int color = -1;  // -1: any
  bool grid = true;
};

// Compares the screen with copies taken just before the operation. The cursor's range, the text
// window, the palette and the aspect are checked whatever the effect says.
void checkScreen(ScreenState& screen, const FrameBuffer& before, const TextGrid& gridBefore, float aspect,
                 Effect effect) {
  require(graphicsScreen == &screen, "the graphics screen stays open");
  const TextGrid& text = screen.text;
  require(text.cursorRow >= 1 && text.cursorRow <= textRows && text.cursorColumn >= 1 &&
              text.cursorColumn <= textColumns,
          "the cursor stays on the grid: rows 1-25, columns 1-40");
  require(text.windowTop == 1 && text.windowBottom == textRows, "the text window is the whole screen");
  require(screen.palette == defaultPalette(), "the palette is untouched");
  require(screen.defaultAspect == aspect, "the screen's aspect is untouched");
  if (!effect.grid) {
    require(text.cursorRow == gridBefore.cursorRow && text.cursorColumn == gridBefore.cursorColumn &&
                text.foregroundColor == gridBefore.foregroundColor &&
                text.backgroundColor == gridBefore.backgroundColor && text.scrollPending == gridBefore.scrollPending,
            "drawing leaves the text state alone");
  }
  for (int y = 0; y < screenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * screenWidth);
    // Rows that did not change are skipped, so a row marked without a change passes; only a change
    // without both marks fails.
    if (std::memcmp(&screen.frame[row], &before[row], screenWidth) == 0) continue;
    require(effect.pixels, "this operation changes no pixel");
    require(screen.changedRows[static_cast<std::size_t>(y)] && screen.writtenRows[static_cast<std::size_t>(y)],
            "a changed pixel's row is marked changed and written");
    if (effect.color < 0) continue;
    for (std::size_t i = row; i < row + screenWidth; ++i) {
      require(screen.frame[i] == before[i] || screen.frame[i] == effect.color,
              "drawing sets pixels of its own colour only");
    }
  }
}

// The string operations: results checked against what each one promises.
void stringOperations(FuzzInput& input) {
  const std::string s = input.text(48);
  const int length = stringLength(s);
  require(length == static_cast<int>(s.size()), "the length is the number of bytes");
  // integer(-2) mostly gives -2 to 61, so with at most 48 bytes of text the start may fall before
  // the first byte, inside the text or past its end, and the count may be negative.
  const int start = input.integer(-2);
  const int count = input.integer(-2);
  const std::string part = substring(s, start, count);
  if (!part.empty()) {
    // Starts count from 1. The range is tested first because start - 1 is cast to an unsigned
    // type: a start of 0 would become a huge offset, for which compare throws.
    require(start >= 1 && start <= length && s.compare(static_cast<std::size_t>(start - 1), part.size(), part) == 0,
            "a substring is the text from its start");
  }
  // A negative count sets no upper limit here, yet the next check still wants some text: start 3,
  // count -1 on "ABCDE" must give a part that begins with C.
  require(count < 0 || static_cast<int>(part.size()) <= count, "a substring has at most count bytes");
  if (start >= 1 && start <= length && count != 0) require(!part.empty(), "a substring inside the text is not empty");

  const auto n = static_cast<std::int32_t>(input.word());
  const std::string digits = numberToText(n);
  // Skips the sign column and compares magnitudes in 64 bits, so that the lowest value,
  // -2147483648, has one.
  require(digits[0] == (n < 0 ? '-' : ' ') && std::strtoll(digits.c_str() + 1, nullptr, 10) == std::llabs(n),
          "a number's text is its sign or a blank, then its digits");

  const std::string left = trimLeft(s);
  const std::string right = trimRight(s);
  // The last test fixes how much was cut: for two blanks and "ab" the first other byte is at 2,
  // which is 4 - 2. Without it "b" would pass too, as a suffix with no leading blank.
  require(s.ends_with(left) && (left.empty() || left[0] != ' ') &&
              s.find_first_not_of(' ') == (left.empty() ? std::string::npos : s.size() - left.size()),
          "trimLeft takes only the leading blanks");
  require(s.starts_with(right) && (right.empty() || right.back() != ' ') &&
              s.substr(right.size()).find_first_not_of(' ') == std::string::npos,
          "trimRight takes only the trailing blanks");

  // Counts up to 2^16: asked for 2 GB a string allocates 2 GB, which is no fault.
  const int times = static_cast<int>(static_cast<std::int16_t>(input.word())) * 2;
  // times is even, from -65536 to 65534; zero, a negative count or an empty s must give an empty
  // string.
  const std::string repeated = repeatChar(times, s);
  require(static_cast<int>(repeated.size()) == (times > 0 && !s.empty() ? times : 0) &&
              repeated.find_first_not_of(s.empty() ? ' ' : s[0]) == std::string::npos,
          "repeatChar repeats the first byte count times");
  const std::string gap = blanks(times);
  require(static_cast<int>(gap.size()) == (times > 0 ? times : 0) && gap.find_first_not_of(' ') == std::string::npos,
          "blanks gives n blanks");
  require(concat(s, left) == s + left, "concat joins the two");
}

}  // namespace

// Turns the input into at most 64 operations. One byte picks each, the bytes after it give the
// arguments, and checkScreen judges the result before the next begins, so a failure belongs to the
// latest operation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScreenState& screen = openScreen();
  // Each input starts from the same screen, so that a failure repeats from its input alone.
  setTextColor(15, 0);
  clearScreen();
  const float aspect = screen.defaultAspect;
  FuzzInput input{data, size};
  for (int step = 0; step < 64 && !input.empty(); ++step) {
    const FrameBuffer before = screen.frame;
    const TextGrid gridBefore = screen.text;
    // A mark left by an earlier step would hide a row that this one changed but did not mark.
    screen.changedRows.fill(false);
    screen.writtenRows.fill(false);
    Effect effect;
    switch (input.byte() % 9) {
      case 0:
        clearScreen();
        break;
      case 1: {
        const int foreground = input.integer(-2);
        if (input.flag()) {
          setTextColor(foreground, input.integer(-2));
        } else {
          setTextColor(foreground);
        }
        effect.pixels = false;
        break;
      }
      case 2: {
        // Read in its own statement: C++ leaves open the order in which arguments are evaluated,
        // and the same bytes must mean the same call with every compiler.
        const int row = input.integer(-2);
        locateCursor(row, input.integer(-2));
        effect.pixels = false;
        break;
      }
      case 3: {
        const bool newline = input.flag();
        printString(input.text(96), newline);
        break;
      }
      case 4: {
        const bool newline = input.flag();
        printNumber(static_cast<std::int16_t>(input.word()), newline);
        break;
      }
      case 5: {
        // The cast keeps the low 16 bits, so the extremes arrive as 0 (INT32_MIN) and -1
        // (INT32_MAX).
        const auto row = static_cast<std::int16_t>(input.integer(-2));
        printCentered(row, input.text(64));
        break;
      }
      case 6: {
        const float x = input.real();
        const float y = input.real();
        const float radius = input.real();
        const int color = input.integer(0);
        const float ratio = input.real();
        const float start = input.real();
        const float end = input.real();
        drawEllipseArc(x, y, radius, color, ratio, start, end);
        // The expected colour is the low byte: for 300 only pixels of colour 44 may appear, for -1
        // only 255.
        effect = {true, color & 255, false};
        break;
      }
      case 7: {
        const float x = input.real();
        const float y = input.real();
        const int fill = input.integer(0);
        if (input.flag()) {
          floodFill(x, y, fill, input.integer(0));
        } else {
          floodFill(x, y, fill);
        }
        effect = {true, fill & 255, false};
        break;
      }
      default:
        stringOperations(input);
        // For the string operations neither a pixel nor the text state may change.
        effect.pixels = false;
        effect.grid = false;
        break;
    }
    checkScreen(screen, before, gridBefore, aspect, effect);
  }
  return 0;
}

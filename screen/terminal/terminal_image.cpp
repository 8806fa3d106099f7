#include "screen/terminal/terminal_image.h"

#include <algorithm>
#include <string>

#include "screen/terminal/escapes.h"
#include "screen/terminal/image_placement.h"
#include "screen/terminal/kitty_image.h"
#include "screen/terminal/placement.h"
#include "screen/terminal/sixel.h"
#include "screen/terminal/terminal_query.h"
#include "screen/terminal/terminal_text.h"

namespace {

// Changed rows this close together go out as one image.
constexpr int mergeGap = 8;

// The display thread's own.
struct ImageTerminal {
  TerminalImages images = TerminalImages::none;
  ImagePlacement at;
  // The size, pixels included, the picture was placed for.
  TerminalSize laidOutFor;
  // Rows the terminal lacks; with repaint, everything.
  RowFlags owed{};
  bool repaint = true;
  // Bytes the budget allows now, and when it was last topped up.
  double credit = 0;
  double creditTime = 0;
  double wholeTime = 0;
  // The size of the last whole picture sent.
  double wholeBytes = 0;
  // Kitty: compressed bytes per raw byte of the last row update.
  double packedShare = 0;
  std::string out;
};
ImageTerminal terminal;

// The terminal's size, its pixels from its reply where the system tells none.
TerminalSize sizeNow(const TerminalSize& system) {
  TerminalSize size = system;
  if (size.pixelWidth <= 0 || size.pixelHeight <= 0) {
    size.pixelWidth = terminalReplies().pixelWidth;
    size.pixelHeight = terminalReplies().pixelHeight;
  }
  return size;
}

void placeFor(const TerminalSize& size) {
  const TerminalReplies& replies = terminalReplies();
  bool sixel = terminal.images == TerminalImages::sixel;
  terminal.laidOutFor = size;
  terminal.at = placeImage(size, sixel ? replies.sixelWidthLimit : 0, sixel ? replies.sixelHeightLimit : 0, sixel);
}

void appendRows(const FrameBuffer& frame, const Palette& palette, int first, int last) {
  if (terminal.images == TerminalImages::kitty) {
    appendKittyRows(terminal.out, frame, palette, first, last, terminal.at, terminal.packedShare);
  } else {
    appendSixelRows(terminal.out, frame, palette, first, last, terminal.at);
  }
}

void appendWholePicture(const FrameBuffer& frame, const Palette& palette) {
  if (terminal.images == TerminalImages::kitty) {
    appendKittyPicture(terminal.out, frame, palette, terminal.at);
  } else {
    appendSixelRows(terminal.out, frame, palette, 0, screenHeight - 1, terminal.at);
  }
}

// A clear screen, black round the picture, and the picture; in a terminal
// too small for it even at 1:1, the size it needs, as the text grid says it.
void appendRepaint(const FrameBuffer& frame, const Palette& palette) {
  if (terminal.images == TerminalImages::kitty) appendKittyDeletion(terminal.out);
  if (terminal.at.factor > 0) {
    terminal.out += "\x1b[0;40m\x1b[2J";
    appendWholePicture(frame, palette);
    return;
  }
  appendBlankScreen(terminal.out);
  const TerminalSize& size = terminal.laidOutFor;
  appendSizeNotice(size, cellsForPicture(size, terminal.images == TerminalImages::sixel), terminal.out);
}

// The owed rows, runs close together merged.
void appendOwedRows(const FrameBuffer& frame, const Palette& palette) {
  int y = 0;
  while (y < screenHeight) {
    if (!terminal.owed[y]) {
      ++y;
      continue;
    }
    int first = y;
    int last = y;
    for (int next = y + 1; next < screenHeight && next <= last + mergeGap; ++next) {
      if (terminal.owed[next]) last = next;
    }
    appendRows(frame, palette, first, last);
    y = last + 1;
  }
}

bool open(std::string_view) {
  TerminalImages images = terminal.images;
  terminal = ImageTerminal{};
  terminal.images = images;
  placeFor(sizeNow(platformTerminalSize()));
  terminal.credit = terminalBurstBytes;
  terminal.creditTime = platformClockSeconds();
  return true;
}

void showRows(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows) {
  double now = platformClockSeconds();
  TerminalSize system = platformTerminalSize();
  TerminalSize size = sizeNow(system);
  bool unknown = platformTerminalNeedsRepaint();
  bool cellsChanged = size.columns != terminal.laidOutFor.columns || size.rows != terminal.laidOutFor.rows;
  // Where the system does not tell the pixels, the terminal is asked again.
  if ((unknown || cellsChanged) && system.pixelWidth <= 0) askPixelSize();
  if (unknown || size != terminal.laidOutFor) {
    placeFor(size);
    terminal.repaint = true;
  }
  for (int y = 0; y < screenHeight; ++y) terminal.owed[y] = terminal.owed[y] || rows[y];
  terminal.credit = std::min(terminal.credit + (now - terminal.creditTime) * terminalBytesPerSecond,
                             terminalBurstBytes);
  terminal.creditTime = now;
  // Over budget: the rows stay owed, and go out with what changes meanwhile.
  if (terminal.credit < 0) return;
  terminal.out.clear();
  // The timer's whole picture waits until the credit covers it (or is full):
  // sent on less, it would hold every change after it back.
  bool wholeDue = terminal.at.factor > 0 && now - terminal.wholeTime >= wholePicturePeriod &&
                  terminal.credit >= std::min(terminal.wholeBytes, terminalBurstBytes);
  if (terminal.repaint) {
    appendRepaint(frame, palette);
  } else if (wholeDue) {
    appendWholePicture(frame, palette);
  } else if (terminal.at.factor > 0) {
    appendOwedRows(frame, palette);
  }
  if (terminal.repaint || wholeDue) {
    terminal.wholeTime = now;
    terminal.wholeBytes = static_cast<double>(terminal.out.size());
  }
  terminal.repaint = false;
  terminal.owed.fill(false);
  if (terminal.out.empty()) return;
  terminal.credit -= static_cast<double>(terminal.out.size());
  platformWriteTerminal(terminal.out);
}

void close() {
  if (terminal.images != TerminalImages::kitty) return;
  terminal.out.clear();
  appendKittyDeletion(terminal.out);
  platformWriteTerminal(terminal.out);
}

}  // namespace

void useTerminalImages(TerminalImages images) { terminal.images = images; }

const DisplayOutput imageTerminalOutput{open, showRows, readTerminalKeys, close};

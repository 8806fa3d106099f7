// The plain console as a text surface: the terminal the program was started
// from, while neither the graphics screen nor the terminal grid takes the text.
#include "screen/platform.h"
#include "screen/text_surface.h"

namespace {

void print(std::string_view bytes) { platformWriteConsole(bytes); }

void setColor(int foreground, std::optional<int> background) { platformConsoleSetColor(foreground, background); }

}  // namespace

const TextSurface consoleSurface{print, platformConsoleMoveTo, platformConsoleClear, setColor};

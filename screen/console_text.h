#pragma once
// The text operations while no graphics screen is open: they act on the
// terminal the program runs in.
#include <optional>
#include <string_view>

// One print call's bytes, control characters included.
void consolePrint(std::string_view bytes);
void consoleLocate(int row, int column);
void consoleClearText();

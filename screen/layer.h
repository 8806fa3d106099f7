#pragma once
// The layer's start-up, once before any game code.
#include <string>
#include <string_view>

// Records the program path for the window title and reads the command line
// (--help, --version and a wrong command line end the process there); sets
// extended precision with rounding to nearest.
void startUpLayer(int argc, char** argv);

// The title of the window: the program's file name.
const std::string& programTitle();

// The window title for a program path: no directory, no last extension.
std::string windowTitleFromPath(std::string_view path);

// The line for standard error when a window at the scale wanted would not
// fit the screen's usable width x height and scale is used instead. The
// scale wanted came from --scale, else from ownScale ("the desktop's scale").
std::string scaleLoweredNotice(std::string_view ownScale, int wanted, int usableWidth, int usableHeight, int scale);

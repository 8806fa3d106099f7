#pragma once
// The program's command line. The game reads none of it: these are the
// layer's settings for the desktop it runs on.
#include <string>
#include <string_view>

#include "screen/picture_layout.h"

struct LayerOptions {
  // The window's whole-number scale; 0 follows the desktop's.
  int scale = 0;
  // Square pixels, or each pixel 1.2 times as tall as wide.
  PixelAspect aspect = PixelAspect::square;
  // Starts in full screen.
  bool fullScreen = false;
  // readKey may wait a little for a key instead of returning at once.
  bool powerSave = false;
};

// Set by startUpLayer from the command line; read-only afterwards.
extern LayerOptions layerOptions;

// A scale as a command line gives it: the whole text a whole number from 1 to
// largestScale, or 0 for anything else.
int parseScale(std::string_view text);

// What a command line asks for. Parsing never exits: startUpLayer acts on it.
struct CommandLine {
  enum class Action { run, help, version, error } action = Action::run;
  LayerOptions options;
  // With Action::error, what is wrong, in one line.
  std::string error;
};
CommandLine parseCommandLine(int argc, char** argv);

// The text of --help and of --version, each ending in a new line.
// defaultScale: where the scale comes from without --scale, the lines after
// "by default the" (the platform's platformDefaultScaleHelp).
std::string usageText(std::string_view program, std::string_view defaultScale);
std::string versionText();

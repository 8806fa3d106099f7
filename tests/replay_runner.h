#pragma once
// Runs pigment-replay on a script in a folder of the current test's own, and
// reads back the pictures it wrote.
#include <string>
#include "screen/picture.h"


struct ReplayRun {
  std::string folder;
  int status = -1;
  std::string out;
  std::string err;
};

// The folder of the running test, made empty at its first use.
std::string testFolder();
// Writes the script there as script.txt and runs the tool in that folder:
// the options, then script.txt unless withScript is false. The shell runs
// prefix (a ulimit, a timeout) right before the tool's path.
ReplayRun runReplayTool(const std::string& script, const std::string& options = "", bool withScript = true,
                        const std::string& prefix = "");

struct Shot {
  bool ok = false;
  FrameBuffer frame{};
  Palette palette{};
};
// A picture the tool wrote, by default into the running test's folder.
Shot loadShot(const std::string& name, const std::string& folder = testFolder());

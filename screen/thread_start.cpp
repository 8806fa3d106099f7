#include "screen/thread_start.h"

#include <cstdio>

#include "screen/display.h"
#include "screen/layer.h"
#include "screen/platform.h"

void endWithoutThread(std::string_view which, std::string_view why) {
  // The line goes to the terminal as it was found, not onto the game's screen.
  platformGiveBackTerminal();
  std::fprintf(stderr, "%s: cannot start the %.*s thread (%.*s)\n", programTitle().c_str(),
               static_cast<int>(which.size()), which.data(), static_cast<int>(why.size()), why.data());
  endProgram(1);
}

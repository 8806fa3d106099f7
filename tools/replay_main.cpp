// pigment-replay: plays the game headless from a script of timed keys and
// writes pictures of the screen.
#include <cstdio>

#include "game/game.h"
#include "screen/quoted.h"
#include "tools/replay.h"

namespace {

bool traceSeeds = false;

}  // namespace

// The link wraps seedRandom (see CMakeLists.txt) so that --trace sees every
// seed without the layer knowing about the tool.
extern "C" void __real_seedRandom(double seed);
extern "C" void __wrap_seedRandom(double seed) {
  if (traceSeeds) std::printf("seed %.17g\n", seed);
  __real_seedRandom(seed);
}

int main(int argc, char** argv) {
  ReplayOptions options;
  std::string error = parseReplayOptions(argc, argv, options);
  if (!error.empty()) {
    std::fprintf(stderr, "pigment-replay: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(replayUsage().c_str(), stdout);
    return 0;
  }
  std::string text;
  error = readReplayScript(options.scriptPath, text);
  if (!error.empty()) {
    std::fprintf(stderr, "pigment-replay: %s\n", error.c_str());
    return 2;
  }
  std::vector<ReplayEvent> events;
  error = parseReplayScript(text, events);
  if (!error.empty()) {
    std::fprintf(stderr, "pigment-replay: %s: %s\n", quoted(options.scriptPath).c_str(), error.c_str());
    return 2;
  }
  traceSeeds = options.trace;
  startReplay(options, std::move(events));
  runProgram(1, argv);
}

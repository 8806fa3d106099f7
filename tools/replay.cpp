// Applying a replay script at the headless platform's keyboard polls.
#include <cstdio>
#include <cstdlib>

#include "screen/palette.h"
#include "screen/platform/headless/headless.h"
#include "tools/indexed_png.h"
#include "tools/replay.h"
#include "screen/display_lock.h"
#include "screen/platform.h"
#include "screen/screen_state.h"

namespace {

struct Replay {
  ReplayOptions options;
  std::vector<ReplayEvent> events;
  std::size_t next = 0;
  std::function<void(double)> watch;
};

Replay replay;

[[noreturn]] void endReplay(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Straight out: we are deep inside the game's call stack.
  std::_Exit(status);
}

void takeShot(const ReplayEvent& event) {
  FrameBuffer frame{};
  Palette palette = defaultPalette();
  {
    DisplayGuard guard(displayLock);
    if (graphicsScreen) {
      frame = graphicsScreen->frame;
      palette = graphicsScreen->palette;
    }
  }
  if (!writeIndexedPng(event.file, frame, palette)) {
    std::fprintf(stderr, "pigment-replay: %s: line %d: cannot write the picture %s\n",
                 replay.options.scriptPath.c_str(), event.line, event.file.c_str());
    endReplay(2);
  }
}

void apply(const ReplayEvent& event) {
  switch (event.command) {
    case ReplayCommand::key:
      if (event.keyEntry) pushKey(*event.keyEntry);
      break;
    case ReplayCommand::shot:
      takeShot(event);
      break;
    case ReplayCommand::stop:
      endReplay(0);
  }
}

// At each poll the clock has already advanced; due events apply before the
// poll reads the key buffer.
void onPoll() {
  double now = headless.clock - replay.options.uptime;
  if (now > replay.options.limit) {
    std::fprintf(stderr, "pigment-replay: the virtual time passed the limit of %g seconds\n",
                 replay.options.limit);
    endReplay(3);
  }
  while (replay.next < replay.events.size() && now >= replay.events[replay.next].time) {
    apply(replay.events[replay.next++]);
  }
  if (replay.watch) replay.watch(now);
}

}  // namespace

void startReplay(const ReplayOptions& options, std::vector<ReplayEvent> events,
                 std::function<void(double)> watch) {
  replay = Replay{options, std::move(events), 0, std::move(watch)};
  headless.clock = options.uptime;
  headless.tick = options.tick;
  headless.pollHook = onPoll;
}

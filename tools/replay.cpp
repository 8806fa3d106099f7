// Applying a replay script at the headless platform's keyboard polls.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "screen/palette.h"
#include "screen/quoted.h"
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
  // Shots and stops may apply ahead of a key due before them, at a clock
  // reading; the events before `next` have all been applied.
  std::vector<bool> applied;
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
                 quoted(replay.options.scriptPath).c_str(), event.line, quoted(event.file).c_str());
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

// Applies the events due by now, none past the limit, in time and then
// script order; keys only at a keyboard poll. Past the limit, once what was
// due before it has applied (a stop among it included), the replay ends.
void applyDue(bool keyboardPoll) {
  double now = headless.clock - replay.options.uptime;
  double due = std::min(now, replay.options.limit);
  for (std::size_t i = replay.next; i < replay.events.size() && replay.events[i].time <= due; ++i) {
    const ReplayEvent& event = replay.events[i];
    if (replay.applied[i] || (event.command == ReplayCommand::key && !keyboardPoll)) continue;
    replay.applied[i] = true;
    apply(event);
  }
  while (replay.next < replay.events.size() && replay.applied[replay.next]) ++replay.next;
  if (now > replay.options.limit) {
    std::fprintf(stderr, "pigment-replay: the virtual time passed the limit of %g seconds\n",
                 replay.options.limit);
    endReplay(3);
  }
}

// At each poll and clock reading the clock has already advanced; at a poll
// the due events apply before the poll reads the key buffer.
void onPoll() {
  applyDue(true);
  if (replay.watch) replay.watch(headless.clock - replay.options.uptime);
}

void onClockReading() { applyDue(false); }

}  // namespace

void startReplay(const ReplayOptions& options, std::vector<ReplayEvent> events,
                 std::function<void(double)> watch) {
  std::vector<bool> applied(events.size(), false);
  replay = Replay{options, std::move(events), std::move(applied), 0, std::move(watch)};
  headless.clock = options.uptime;
  headless.tick = options.tick;
  headless.pollHook = onPoll;
  headless.clockHook = onClockReading;
}

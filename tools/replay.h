#pragma once
// The headless replay driver: a script of timed keys and pictures played
// against the real game on the headless platform's virtual clock. Shared by
// pigment-replay and the end-to-end tests.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReplayOptions {
  double uptime = 3600.0;
  double tick = 0.0001;
  double limit = 36000.0;
  bool trace = false;
  // --help: show replayUsage() and play nothing.
  bool help = false;
  std::string scriptPath;
};

enum class ReplayCommand { key, shot, stop };

struct ReplayEvent {
  double time = 0.0;
  int line = 0;
  ReplayCommand command = ReplayCommand::key;
  // The key entry to add; none for keys that add nothing (shift, f10, ...).
  std::optional<int> keyEntry;
  std::string file;
};

// Reads the command line (argv[0] is the program); an empty result means
// success, anything else is the message to report. Outside text in messages
// is quoted() whole, so a NUL or a control byte cuts or hides nothing.
std::string parseReplayOptions(int argc, char** argv, ReplayOptions& options);

// The text of --help: options, script lines, when events apply, exit statuses.
std::string replayUsage();

// Reads a script from a regular file or a pipe of at most 16 MiB; an empty
// result means success, else the message to report.
std::string readReplayScript(const std::string& path, std::string& text);

// Parses a whole script into events sorted by time, script order kept where
// times are equal. An empty result means success, else "line N: what".
std::string parseReplayScript(std::string_view text, std::vector<ReplayEvent>& events);

// Sets the virtual clock and tick, and applies the events as the virtual
// time reaches them: keys at the first keyboard poll at or after their time,
// shots and stops at the first clock reading or poll at or after it. The
// process ends at `stop` (0), past the limit (3; a stop due by the limit
// wins) or on a shot that cannot be written (2). A test may watch every
// poll, after the due events, with the virtual time.
void startReplay(const ReplayOptions& options, std::vector<ReplayEvent> events,
                 std::function<void(double)> watch = {});

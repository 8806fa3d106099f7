// The replay tool's script parser on any text. A script it takes has its
// events in time order (script order where times are equal), each from a
// line that says just that, with keys that are entries; one it refuses is
// refused at the first wrong line, and the message names it.
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/replay.h"

namespace {

// Where each line starts, as the parser counts lines: one per line end (LF,
// CR LF or CR alone) and the text after the last.
std::vector<std::size_t> lineStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) break;
    at = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  return starts;
}

std::string_view lineAt(std::string_view text, const std::vector<std::size_t>& starts, int number) {
  std::string_view line = text.substr(starts[static_cast<std::size_t>(number - 1)]);
  return line.substr(0, line.find_first_of("\r\n"));
}

bool sameEvent(const ReplayEvent& a, const ReplayEvent& b) {
  return a.time == b.time && a.command == b.command && a.keyEntry == b.keyEntry && a.file == b.file;
}

void checkAccepted(std::string_view text, const std::vector<std::size_t>& starts, const std::vector<ReplayEvent>& events) {
  const int lines = static_cast<int>(starts.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ReplayEvent& event = events[i];
    require(event.line >= 1 && event.line <= lines, "an event comes from a line of the script");
    require(event.time >= 0 && std::isfinite(event.time), "an event's time is a number of seconds");
    if (i > 0) {
      const ReplayEvent& before = events[i - 1];
      require(before.time <= event.time, "events are sorted by time");
      require(before.time < event.time || before.line < event.line, "events due together keep the script's order");
    }
    if (event.command == ReplayCommand::key && event.keyEntry) {
      require(isEntry(*event.keyEntry), "a key is an entry 0-255 or 257-511");
    }
    if (event.command == ReplayCommand::shot) {
      require(!event.file.empty(), "a shot names a file");
      require(event.file.find('\0') == std::string::npos, "a shot's file name holds no NUL byte");
      require(event.file.find_first_of("\r\n") == std::string::npos, "a shot's file name is on its line");
    }
  }
  // Each event is what its line alone says; a line costs little to read twice.
  for (std::size_t i = 0; i < events.size() && i < 64; ++i) {
    std::vector<ReplayEvent> alone;
    require(parseReplayScript(lineAt(text, starts, events[i].line), alone).empty() && alone.size() == 1 &&
                sameEvent(alone[0], events[i]),
            "an event is what its line says");
  }
}

void checkRefused(std::string_view text, const std::vector<std::size_t>& starts, const std::string& error) {
  require(error.starts_with("line "), "a refusal reads \"line N: what\"");
  int number = 0;
  const char* last = error.data() + error.size();
  const auto [end, problem] = std::from_chars(error.data() + 5, last, number);
  require(problem == std::errc{} && last - end > 2 && end[0] == ':' && end[1] == ' ',
          "a refusal reads \"line N: what\"");
  require(number >= 1 && number <= static_cast<int>(starts.size()), "a refusal names a line of the script");
  // Every line before it is good: the script up to there is taken.
  std::vector<ReplayEvent> before;
  require(parseReplayScript(text.substr(0, starts[static_cast<std::size_t>(number - 1)]), before).empty(),
          "a refusal names the first wrong line");
  std::vector<ReplayEvent> alone;
  require(!parseReplayScript(lineAt(text, starts, number), alone).empty(), "the line named is wrong by itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::size_t> starts = lineStarts(text);
  std::vector<ReplayEvent> events;
  const std::string error = parseReplayScript(text, events);
  if (error.empty()) {
    checkAccepted(text, starts, events);
  } else {
    checkRefused(text, starts, error);
  }
  return 0;
}

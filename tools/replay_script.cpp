// Reading the replay tool's command line and script.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "screen/key_codes.h"
#include "tools/replay.h"

namespace {

// A plain decimal: digits with an optional fraction, no sign or exponent.
std::optional<double> parseDecimal(std::string_view text) {
  std::size_t digits = 0;
  std::size_t points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  return std::strtod(std::string(text).c_str(), nullptr);
}

std::optional<double> parseOptionNumber(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> parseCode(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A key name of the script and its entry; none for keys that add nothing.
struct ScriptKey {
  std::string_view name;
  std::optional<int> entry;
};

std::optional<int> entryOf(NamedKey key) {
  int entry = namedKeyEntry(key);
  return entry ? std::optional<int>(entry) : std::nullopt;
}

const ScriptKey scriptKeys[] = {
    {"space", ' '},
    {"esc", escKey},
    {"enter", enterKey},
    {"tab", tabKey},
    {"backspace", backspaceKey},
    {"up", entryOf(NamedKey::up)},
    {"down", entryOf(NamedKey::down)},
    {"left", entryOf(NamedKey::left)},
    {"right", entryOf(NamedKey::right)},
    {"home", entryOf(NamedKey::home)},
    {"end", entryOf(NamedKey::end)},
    {"pgup", entryOf(NamedKey::pageUp)},
    {"pgdn", entryOf(NamedKey::pageDown)},
    {"ins", entryOf(NamedKey::insert)},
    {"del", entryOf(NamedKey::del)},
    {"f1", entryOf(NamedKey::f1)},
    {"f2", entryOf(NamedKey::f2)},
    {"f3", entryOf(NamedKey::f3)},
    {"f4", entryOf(NamedKey::f4)},
    {"f5", entryOf(NamedKey::f5)},
    {"f6", entryOf(NamedKey::f6)},
    {"f7", entryOf(NamedKey::f7)},
    {"f8", entryOf(NamedKey::f8)},
    {"f9", entryOf(NamedKey::f9)},
    {"f10", entryOf(NamedKey::f10)},
    {"f11", entryOf(NamedKey::f11)},
    {"f12", entryOf(NamedKey::f12)},
    {"close", closeKey},
    // As in the window: the modifiers alone add nothing.
    {"shift", std::nullopt},
    {"ctrl", std::nullopt},
    {"alt", std::nullopt},
};

// The key entry for K, or a message in `error`.
std::optional<int> parseKey(std::string_view k, std::string& error) {
  if (k.size() == 1 && k[0] > ' ' && k[0] < 127) return static_cast<unsigned char>(k[0]);
  for (const ScriptKey& named : scriptKeys) {
    if (named.name == k) return named.entry;
  }
  if (k.starts_with("char:")) {
    if (auto code = parseCode(k.substr(5), 0, 255)) return *code;
    error = "character code must be 0 to 255 in \"" + std::string(k) + "\"";
    return std::nullopt;
  }
  if (k.starts_with("ext:")) {
    if (auto code = parseCode(k.substr(4), 1, 255)) return extendedKey(*code);
    error = "extended code must be 1 to 255 in \"" + std::string(k) + "\"";
    return std::nullopt;
  }
  error = "unknown key name \"" + std::string(k) + "\"";
  return std::nullopt;
}

std::string_view trimmed(std::string_view s) {
  const char* space = " \t\r";
  auto first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Splits off the first word of s.
std::string_view nextWord(std::string_view& s) {
  s = trimmed(s);
  auto end = s.find_first_of(" \t");
  std::string_view word = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view{} : trimmed(s.substr(end));
  return word;
}

// One script line into an event; an empty result means success.
std::string parseLine(std::string_view line, ReplayEvent& event) {
  std::string_view rest = line;
  if (nextWord(rest) != "at") return "expected \"at T COMMAND\"";
  std::string_view timeText = nextWord(rest);
  if (timeText.empty()) return "missing time after \"at\"";
  auto time = parseDecimal(timeText);
  if (!time) return "time \"" + std::string(timeText) + "\" is not a non-negative number";
  event.time = *time;
  std::string_view command = nextWord(rest);
  if (command.empty()) return "missing command";
  if (command == "key") {
    std::string_view k = nextWord(rest);
    if (k.empty()) return "missing key after \"key\"";
    if (!rest.empty()) return "unexpected \"" + std::string(rest) + "\" after the key";
    std::string error;
    event.command = ReplayCommand::key;
    event.keyEntry = parseKey(k, error);
    return error;
  }
  if (command == "shot") {
    // The file name is the rest of the line, blanks inside included.
    if (rest.empty()) return "missing file name after \"shot\"";
    event.command = ReplayCommand::shot;
    event.file = std::string(rest);
    return {};
  }
  if (command == "stop") {
    if (!rest.empty()) return "unexpected \"" + std::string(rest) + "\" after \"stop\"";
    event.command = ReplayCommand::stop;
    return {};
  }
  return "unknown command \"" + std::string(command) + "\"";
}

}  // namespace

std::string parseReplayOptions(int argc, char** argv, ReplayOptions& options) {
  const std::string usage = "usage: pigment-replay [--uptime SECONDS] [--tick SECONDS] [--limit SECONDS] [--trace] SCRIPT";
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--uptime" || arg == "--tick" || arg == "--limit") {
      if (i + 1 >= argc) return "missing value after " + std::string(arg) + "\n" + usage;
      auto value = parseOptionNumber(argv[++i]);
      if (!value) return std::string(arg) + " needs a number, not \"" + argv[i] + "\"";
      double& target = arg == "--uptime" ? options.uptime : arg == "--tick" ? options.tick : options.limit;
      target = *value;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return "unknown option " + std::string(arg) + "\n" + usage;
    } else if (haveScript) {
      return "more than one script given\n" + usage;
    } else {
      options.scriptPath = arg;
      haveScript = true;
    }
  }
  if (!haveScript) return "no script given\n" + usage;
  if (options.uptime < 0) return "--uptime must be 0 or more";
  if (options.limit < 0) return "--limit must be 0 or more";
  if (!(options.tick > 0) || options.uptime + options.tick == options.uptime) {
    std::ostringstream message;
    message << "--tick must be above 0 and large enough to move a clock of " << options.uptime << " seconds";
    return message.str();
  }
  return {};
}

std::string parseReplayScript(std::string_view text, std::vector<ReplayEvent>& events) {
  events.clear();
  int lineNumber = 0;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (line.empty() || line.starts_with('#')) continue;
    ReplayEvent event;
    event.line = lineNumber;
    std::string error = parseLine(line, event);
    if (!error.empty()) return "line " + std::to_string(lineNumber) + ": " + error;
    events.push_back(std::move(event));
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
  return {};
}

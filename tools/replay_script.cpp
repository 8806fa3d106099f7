// Reading the replay tool's command line and script.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "screen/key_codes.h"
#include "screen/quoted.h"
#include "tools/replay.h"

namespace {

// No machine has been up this long (317 years); past it the game's float
// clock loses whole minutes, and past 3.4e38 s it is infinite.
constexpr double largestUptime = 1e10;
// 16 shifted left by 20 is 16777216 bytes.
constexpr std::size_t largestScript = std::size_t{16} << 20;
// Readings of the clock a replay may take to reach its limit: the defaults'
// (36000 s in steps of 0.0001 s), some minutes of the game's busy loops.
constexpr double largestReadings = 3.6e8;

// Shared by replayUsage and the command line errors, which put it on a line of its own after the
// message.
const char usageLine[] =
    "usage: pigment-replay [--uptime SECONDS] [--tick SECONDS] [--limit SECONDS] [--trace] SCRIPT";

// A plain decimal: digits with an optional fraction, no sign or exponent.
std::optional<double> parseDecimal(std::string_view text) {
  // Counting is enough to judge the form: "5", "5." and ".5" pass, "." fails for want of a digit,
  // "1.2.3" for its second point, and "-1" or "1e3" at the first other character.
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
  // strtod needs a terminating NUL, which a view into the script does not have, so it gets a copy.
  // Too many digits yield infinity, which parseLine turns away.
  return std::strtod(std::string(text).c_str(), nullptr);
}

// Looser than parseDecimal: signs and exponents pass, so "1e-4" is a valid tick and "-5" gets as
// far as the range checks in parseReplayOptions. Trailing text as in "5s", an empty argument,
// "nan", "inf" and an overflowing "1e999" give none.
std::optional<double> parseOptionNumber(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The whole text must be the number, within low and high inclusive: with 0 to 255, "65" gives 65,
// while "65x", "+65" and "256" give none. A number too big for int is reported by from_chars as an
// error, so it cannot wrap into the range.
std::optional<int> parseCode(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A key name of the script and its entry; none for keys that add nothing.
struct ScriptKey {
  // The views point at string literals, which live as long as the program.
  std::string_view name;
  std::optional<int> entry;
};

// Turns a zero from namedKeyEntry into none, so that such a key is accepted in a script but pushes
// nothing when its event applies.
std::optional<int> entryOf(NamedKey key) {
  int entry = namedKeyEntry(key);
  return entry ? std::optional<int>(entry) : std::nullopt;
}

// Searched by parseKey for an exact, case-sensitive match.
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
  // Codes 33 to 126 stand for themselves, so "a" gives 97. A blank cannot get here, since nextWord
  // splits at blanks; the script writes "space" instead.
  if (k.size() == 1 && k[0] > ' ' && k[0] < 127) return static_cast<unsigned char>(k[0]);
  for (const ScriptKey& named : scriptKeys) {
    // May return none with `error` still empty, as for "shift". The caller must therefore tell
    // failure by `error`, not by the missing entry.
    if (named.name == k) return named.entry;
  }
  if (k.starts_with("char:")) {
    // Zero is a valid code here, so the test is on the optional and not on the number; "char:0"
    // yields an entry of 0.
    if (auto code = parseCode(k.substr(5), 0, 255)) return *code;
    error = "character code must be 0 to 255 in " + quoted(k);
    return std::nullopt;
  }
  if (k.starts_with("ext:")) {
    if (auto code = parseCode(k.substr(4), 1, 255)) return extendedKey(*code);
    error = "extended code must be 1 to 255 in " + quoted(k);
    return std::nullopt;
  }
  error = "unknown key name " + quoted(k);
  return std::nullopt;
}

// Returns a view into the same text. For "  a b" and a tab, the first non-blank is at 2 and the
// last at 4, so 3 characters remain. All-blank text has to leave early, as there is no first
// position to cut from.
std::string_view trimmed(std::string_view s) {
  const char* space = " \t\r";
  auto first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Splits off the first word of s.
std::string_view nextWord(std::string_view& s) {
  // From "at 2.5 key a" this returns "at" and leaves "2.5 key a" in s. What is left is trimmed
  // too, so callers can use empty() to ask whether more than blanks follows. With no words left,
  // the result is empty.
  s = trimmed(s);
  auto end = s.find_first_of(" \t");
  std::string_view word = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view{} : trimmed(s.substr(end));
  return word;
}

// One script line into an event; an empty result means success.
std::string parseLine(std::string_view line, ReplayEvent& event) {
  // Consumes the line word by word through `rest`. An error can leave the event partly filled;
  // parseReplayScript drops it then.
  std::string_view rest = line;
  if (nextWord(rest) != "at") return "expected \"at T COMMAND\"";
  std::string_view timeText = nextWord(rest);
  if (timeText.empty()) return "missing time after \"at\"";
  auto time = parseDecimal(timeText);
  if (!time) return "time " + quoted(timeText) + " is not a non-negative number";
  // Past the largest double the digits read as infinity, a time never reached.
  if (!std::isfinite(*time)) return "time " + quoted(timeText) + " is too large";
  event.time = *time;
  std::string_view command = nextWord(rest);
  if (command.empty()) return "missing command";
  if (command == "key") {
    std::string_view k = nextWord(rest);
    if (k.empty()) return "missing key after \"key\"";
    if (!rest.empty()) return "unexpected " + quoted(rest) + " after the key";
    std::string error;
    event.command = ReplayCommand::key;
    event.keyEntry = parseKey(k, error);
    // Empty for a key that adds nothing, so the line counts as good and its event stays in the
    // list.
    return error;
  }
  if (command == "shot") {
    // The file name is the rest of the line, blanks inside included.
    if (rest.empty()) return "missing file name after \"shot\"";
    // A file name ends at its first NUL: the picture would go elsewhere.
    if (rest.find('\0') != std::string_view::npos) return "the file name " + quoted(rest) + " holds a NUL byte";
    event.command = ReplayCommand::shot;
    // Copied, because the event outlives the script text that `rest` points into. From "at 3 shot
    // my pic.png" the name is "my pic.png".
    event.file = std::string(rest);
    return {};
  }
  if (command == "stop") {
    if (!rest.empty()) return "unexpected " + quoted(rest) + " after \"stop\"";
    event.command = ReplayCommand::stop;
    return {};
  }
  return "unknown command " + quoted(command);
}

}  // namespace

std::string replayUsage() {
  // The raw text begins with a line break, which ends the usage line before it.
  return std::string(usageLine) + R"(
Plays the game headless on a virtual clock from SCRIPT, a file or a pipe
(a pipe waits for its writer) of lines "at T COMMAND" (T in seconds from the
start, a plain decimal; lines end in LF, CR LF or CR; blank lines and lines
starting with # are skipped):
  at T key K     types K: a printable character, space, esc, enter, tab,
                 backspace, up, down, left, right, home, end, pgup, pgdn, ins,
                 del, f1 to f12, close (the window's close button), shift,
                 ctrl, alt, char:N (code 0 to 255) or ext:N (extended 1 to 255)
  at T shot FILE writes the screen as an indexed PNG (FILE is the rest of the
                 line); FILE must be a regular file, or not be there yet, and
                 is replaced whole or not at all
  at T stop      ends the replay with status 0

When events apply: keys at the first keyboard poll at or after T, as the game
reads them; shots and stops at the first reading of the clock (or keyboard
poll) at or after T, so a shot during the count-down, which reads only the
clock, shows the count-down. Events due together apply in time order, then in
the script's order.

Options:
  --uptime S  the clock's start, seconds since system start (default 3600,
              at most 1e10)
  --tick S    how far the clock moves at every reading and keyboard poll
              (default 0.0001); it must still move a clock of uptime + limit
  --limit S   ends the replay with status 3 once the virtual time passes S
              (default 36000); a stop due at or before S wins over it. The
              limit over the tick, the readings of the clock it may take,
              must be at most 3.6e8 (the defaults' number; some minutes)
  --trace     prints every seed of the random generator
  --help      shows this text

Exit status: 0 at stop or Esc, 2 for a wrong command line or script (nothing
is played) or a shot that cannot be written, 3 past the limit.
)";
}

// Writes into options as it goes, so after an error they may be partly changed. The range checks
// wait until all arguments are read, because they combine values that can come in any order.
std::string parseReplayOptions(int argc, char** argv, ReplayOptions& options) {
  const std::string usage = usageLine;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      options.help = true;
      // Leaves at once, so --help needs no script and skips the range checks. A bad argument
      // before it is still reported first.
      return {};
    }
    if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--uptime" || arg == "--tick" || arg == "--limit") {
      if (i + 1 >= argc) return "missing value after " + std::string(arg) + "\n" + usage;
      // Steps i onto the value, so the loop does not take it for a script name and the message
      // below can quote it. In "--uptime --trace" the second word is taken as the value and
      // refused.
      auto value = parseOptionNumber(argv[++i]);
      if (!value) return std::string(arg) + " needs a number, not " + quoted(argv[i]);
      // An option given twice keeps its last value.
      double& target = arg == "--uptime" ? options.uptime : arg == "--tick" ? options.tick : options.limit;
      target = *value;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return "unknown option " + quoted(arg) + "\n" + usage;
    } else if (haveScript) {
      // A lone "-" also counts as a script name, as the option test above asks for more than one
      // character.
      return "more than one script given\n" + usage;
    } else {
      options.scriptPath = arg;
      haveScript = true;
    }
  }
  if (!haveScript) return "no script given\n" + usage;
  if (options.uptime < 0) return "--uptime must be 0 or more";
  if (options.uptime > largestUptime) return "--uptime must be at most 1e10 seconds (317 years)";
  if (options.limit < 0) return "--limit must be 0 or more";
  // The clock grows, and so do the gaps between the doubles it can hold: a
  // tick that still moves it at the limit moves it all the way there.
  const double end = options.uptime + options.limit;
  // Near 1e10 neighbouring doubles are about 1.9e-6 apart, so adding a tick of 1e-7 rounds back to
  // the same value and the clock would stand still short of the limit.
  if (!(options.tick > 0) || !std::isfinite(end) || !(end + options.tick > end)) {
    std::ostringstream message;
    // The default six digits would show a clock end of 10000036000 as 1e+10.
    message.precision(15);
    message << "--tick must be above 0 and large enough to move a clock of " << end
            << " seconds (uptime + limit)";
    return message.str();
  }
  // A limit of 36000 with a tick of 0.00005 would take 7.2e8 readings and is refused. Dividing is
  // sound here, as the tick is known to be above 0.
  if (options.limit / options.tick > largestReadings) {
    std::ostringstream message;
    message << "--limit " << options.limit << " over --tick " << options.tick << " is "
            << options.limit / options.tick << " readings of the clock, more than " << largestReadings
            << ": a longer tick or a shorter limit";
    return message.str();
  }
  return {};
}

std::string readReplayScript(const std::string& path, std::string& text) {
  text.clear();
  const std::string cannot = "cannot read the script " + quoted(path);
  // Looked at before opening: opening a device can wait or act.
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return cannot + ": " + std::strerror(errno);
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) return cannot + ": not a regular file or a pipe";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return cannot + ": " + std::strerror(errno);
  std::string error;
  // The path may name something else by the time it is opened, so the descriptor itself is checked
  // again. The error is stored rather than returned, so that close below still runs.
  if (fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))) {
    error = cannot + ": not a regular file or a pipe";
  }
  // One byte past the cap tells a script that is too large.
  char buffer[65536];
  while (error.empty()) {
    // At least one byte is always asked for, since text holds no more than the cap here; a count
    // of 0 thus means the end. With exactly 16 MiB read, one more byte is requested: if it comes,
    // the script is too large.
    ssize_t count = read(fd, buffer, std::min(sizeof buffer, largestScript + 1 - text.size()));
    // A signal broke off the read before any data came; it is tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = cannot + ": " + std::strerror(errno);
    } else if (count == 0) {
      break;
    } else {
      text.append(buffer, static_cast<std::size_t>(count));
      if (text.size() > largestScript) error = "the script " + quoted(path) + " is larger than 16 MiB";
    }
  }
  close(fd);
  // Leaves no half-read script behind for the caller to parse.
  if (!error.empty()) text.clear();
  return error;
}

// Cuts one line after another off the front of text. It stops at the first bad line, and events
// then still holds the lines before it, so callers must go by the message.
std::string parseReplayScript(std::string_view text, std::vector<ReplayEvent>& events) {
  events.clear();
  int lineNumber = 0;
  while (!text.empty()) {
    // Lines end in LF, CR LF or CR alone, as editors save them.
    auto end = text.find_first_of("\r\n");
    std::string_view line = trimmed(text.substr(0, end));
    if (end == std::string_view::npos) {
      text = {};
    } else {
      // CR LF is skipped as a pair; taken singly it would count an extra empty line and throw off
      // the line numbers. In "a\r\nb" the end is at 1 and the text goes on from 3.
      text = text.substr(text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
    }
    // Counted before blank lines and comments are skipped, so the number matches the line an
    // editor shows.
    ++lineNumber;
    if (line.empty() || line.starts_with('#')) continue;
    ReplayEvent event;
    event.line = lineNumber;
    std::string error = parseLine(line, event);
    if (!error.empty()) return "line " + std::to_string(lineNumber) + ": " + error;
    events.push_back(std::move(event));
  }
  // applyDue stops at the first event later than the clock, so an early event left behind a later
  // one would apply too late.
  std::stable_sort(events.begin(), events.end(),
                   [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
  return {};
}

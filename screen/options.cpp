/*
 * Turns the command line into a CommandLine that the caller acts on: the layer's settings, a
 * request for help or the version, or an error text. parseCommandLine walks the words from left to
 * right and stops at the first one that settles the outcome, with takeValue fetching an option's
 * value and parseScale checking a number. Parsing leaves layerOptions alone and prints nothing;
 * the text functions only build strings.
 */
#include "screen/options.h"

#include <charconv>

#include "screen/quoted.h"

LayerOptions layerOptions;

int parseScale(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not belong to the number, so the end test is
  // what refuses "4x". It skips no spaces and takes no plus sign, so " 4" and "+4" give 0 as well.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return 0;
  // A minus sign does parse, so "-2" gets as far as this range test.
  return value >= 1 && value <= largestScale ? value : 0;
}

namespace {

// The value of option name, given as "name=value" or as the next word;
// false when the command line ends without one.
bool takeValue(std::string_view name, int argc, char** argv, int& i, std::string_view& value) {
  std::string_view arg = argv[i];
  // The caller has matched arg as name alone or name and "=", so a longer arg holds the sign:
  // "--scale=3" has 9 characters against 7, and the value starts at 8. "--scale=" gives an empty
  // value, not a missing one.
  if (arg.size() > name.size()) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= argc) return false;
  // Moves the caller's loop index too, so that the value is not read as an option next. In
  // "--scale --help" the second word is therefore a bad scale, not a call for help.
  ++i;
  value = argv[i] ? argv[i] : "";
  return true;
}

// Starts from a fresh CommandLine: settings read before the error are not handed back.
CommandLine failure(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::error;
  line.error = std::move(message);
  return line;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    // Returns at once, so words after it go unchecked, while an error before it wins.
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (arg == "--full-screen") {
      line.options.fullScreen = true;
    } else if (arg == "--power-save") {
      line.options.powerSave = true;
    } else if (arg == "--scale" || arg.starts_with("--scale=")) {
      std::string_view value;
      if (!takeValue("--scale", argc, argv, i, value)) return failure("--scale needs a number from 1 to 16");
      line.options.scale = parseScale(value);
      // 0 in the options means the desktop's scale, so a refused value must end here; "--scale 0"
      // is an error too.
      if (!line.options.scale) return failure("--scale needs a number from 1 to 16, not " + quoted(value));
    } else if (arg == "--aspect" || arg.starts_with("--aspect=")) {
      std::string_view value;
      if (!takeValue("--aspect", argc, argv, i, value)) return failure("--aspect needs 4:3 or 1:1");
      if (value == "4:3") {
        line.options.aspect = PixelAspect::fourByThree;
      } else if (value == "1:1") {
        line.options.aspect = PixelAspect::square;
      } else {
        return failure("--aspect needs 4:3 or 1:1, not " + quoted(value));
      }
    } else if (arg.starts_with("-")) {
      // Also reached by "--scales" and "--full-screen=1", which match no test above.
      return failure("unknown option " + quoted(arg));
    } else {
      return failure("unexpected argument " + quoted(arg));
    }
  }
  return line;
}

std::string usageText(std::string_view program, std::string_view defaultScale) {
  std::string text = "Usage: ";
  text += program;
  text += R"( [--scale N] [--aspect 4:3] [--full-screen] [--power-save]
       )";
  text += program;
  text += R"( --help | --version
ULTIMATE PAPER PIGMENT SEPARATION: a small arcade game about paper
chromatography in a 320 x 200, 256-colour window, played with the keyboard.

Options:
  --scale N      show every pixel as N x N (1 to 16); by default the
)";
  // Lands between a line break and a semicolon, so it must bring its own indent and no new line at
  // its end.
  text += defaultScale;
  text += R"(; a window that would not fit the
                 screen gets the largest scale that does
  --aspect 4:3   show every pixel 1.2 times as tall as it is wide, as on the
                 4:3 screens such 320 x 200 pictures were made for: a window
                 of 320 x 240 times the scale, rows repeated in a fixed
                 pattern; 1:1, square pixels, is the default
  --full-screen  start in full screen
  --power-save   let the game's busy waits rest the processor: reading the
                 keyboard waits up to 0.5 ms for a key when none is waiting.
                 The waits stay loops, the title's colours cycle up to about
                 1.5 % slower, and the count-down's seconds still spin.
  -h, --help     show this help and exit
  --version      show the version and exit

Keys:
  title screen   any key
  menu           1 to 6 choose a pigment (only 6, CHLOROPHYLL, is playable);
                 Esc quits
  during a run   P pauses and resumes; Esc quits
  after FINISH!  any key goes back to the menu
  Alt+Enter      full screen and back; so does the maximise button
  The close button is only a key: the game ends with Esc.

Without a window (no display) the game plays in the terminal it was started
from: as the whole picture where the terminal shows sixel or kitty images
(PIGMENT_TERMINAL_GRAPHICS=sixel, kitty or none tells it which), else as
text. When standard output is not a terminal, it says why on
standard error and ends.

Exit status:
  0  quit with Esc, or --help or --version
  1  no window could be opened and there is no terminal to play in, the
     display was lost, or the system gave no thread for the window or the
     terminal
  2  the command line was wrong
)";
  return text;
}

std::string versionText() { return "pigment-separation " PIGMENT_VERSION "\n"; }

// The replay tool's command line: any words (the input split at NUL bytes).
// Options it takes describe a run that can end, and soon: a clock a machine
// can have, a tick that moves it all the way to the limit in at most 3.6e8
// readings, one script; or ask for help.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"pigment-replay"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 16; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size > 0 && words.size() < 16) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ReplayOptions options;
  const std::string error = parseReplayOptions(static_cast<int>(words.size()), argv.data(), options);
  if (!error.empty() || options.help) return 0;
  int scripts = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == options.scriptPath) ++scripts;
  }
  require(scripts >= 1, "the script taken is one of the words");
  require(std::isfinite(options.uptime) && options.uptime >= 0 && options.uptime <= 1e10,
          "the uptime is one a machine can have: 0 to 1e10 s");
  require(std::isfinite(options.limit) && options.limit >= 0, "the limit is 0 or more seconds");
  const double end = options.uptime + options.limit;
  require(std::isfinite(options.tick) && options.tick > 0 && end + options.tick > end,
          "the tick moves the clock all the way to the limit");
  require(options.limit / options.tick <= 3.6e8, "the limit is reached in at most 3.6e8 readings of the clock");
  return 0;
}

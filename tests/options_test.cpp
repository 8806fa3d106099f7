// The program's command line, and how text from outside shows in messages.
#include "screen/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "screen/layer.h"
#include "screen/quoted.h"

namespace {

// Takes the words by value, since parseCommandLine wants writable char pointers and these point
// into the local copies. The array ends in a null pointer as main's does, and the count leaves
// that null out: {"--scale", "3"} gives a count of 3 with the program name.
CommandLine parse(std::vector<std::string> words) {
  words.insert(words.begin(), "pigment-separation");
  std::vector<char*> argv;
  // By reference: a copy of each word would die at the end of its turn and leave its pointer
  // dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

using Action = CommandLine::Action;

TEST(CommandLine, OptionsAndTheirErrors) {
  struct Case {
    std::vector<std::string> words;
    Action action;
    int scale;
    bool fullScreen, powerSave;
    std::string error;
    // Last and with a default, so a row that leaves it out expects square.
    PixelAspect aspect = PixelAspect::square;
  };
  constexpr PixelAspect fourByThree = PixelAspect::fourByThree;
  // Two rows depend on order: --aspect given twice keeps the later value, and --help wins over the
  // unknown option after it.
  const Case cases[] = {
      {{}, Action::run, 0, false, false, ""},
      {{"--scale", "3", "--full-screen"}, Action::run, 3, true, false, ""},
      {{"--scale=16", "--power-save"}, Action::run, 16, false, true, ""},
      {{"--aspect", "4:3", "--scale", "5"}, Action::run, 5, false, false, "", fourByThree},
      {{"--aspect=4:3"}, Action::run, 0, false, false, "", fourByThree},
      {{"--aspect=4:3", "--aspect", "1:1"}, Action::run, 0, false, false, ""},
      {{"--help", "--bogus"}, Action::help, 0, false, false, ""},
      {{"--version"}, Action::version, 0, false, false, ""},
      {{"--scale"}, Action::error, 0, false, false, "--scale needs a number from 1 to 16"},
      {{"--scale", "0"}, Action::error, 0, false, false, "--scale needs a number from 1 to 16, not '0'"},
      {{"--scale=3x"}, Action::error, 0, false, false, "--scale needs a number from 1 to 16, not '3x'"},
      {{"--scale", "17"}, Action::error, 0, false, false, "--scale needs a number from 1 to 16, not '17'"},
      {{"--aspect"}, Action::error, 0, false, false, "--aspect needs 4:3 or 1:1"},
      {{"--aspect", "16:9"}, Action::error, 0, false, false, "--aspect needs 4:3 or 1:1, not '16:9'"},
      {{"--aspect="}, Action::error, 0, false, false, "--aspect needs 4:3 or 1:1, not ''"},
      {{"--aspect", "--full-screen"}, Action::error, 0, false, false,
       "--aspect needs 4:3 or 1:1, not '--full-screen'"},
      {{"--aspects"}, Action::error, 0, false, false, "unknown option '--aspects'"},
      {{"--bogus"}, Action::error, 0, false, false, "unknown option '--bogus'"},
      {{"extra"}, Action::error, 0, false, false, "unexpected argument 'extra'"},
      {{"-"}, Action::error, 0, false, false, "unknown option '-'"},
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.words);
    // The first word labels a failure; an empty list has no words[0] to read.
    std::string words = c.words.empty() ? "(none)" : c.words[0];
    EXPECT_EQ(line.action, c.action) << words;
    EXPECT_EQ(line.error, c.error) << words;
    // Options count only for a run, so the 0 and false in the other rows are never compared.
    if (c.action != Action::run) continue;
    EXPECT_EQ(line.options.scale, c.scale) << words;
    EXPECT_EQ(line.options.fullScreen, c.fullScreen) << words;
    EXPECT_EQ(line.options.powerSave, c.powerSave) << words;
    EXPECT_EQ(line.options.aspect, c.aspect) << words;
  }
}

// EXPECT_EXIT runs each start in a child process, so the exit does not end the test program.
TEST(CommandLine, HelpVersionAndErrorsEndTheProcessWithTheirStatus) {
  char program[] = "/usr/games/pigment-separation";
  auto start = [&](const char* option) {
    // A writable copy, because argv holds char* and the option is a literal.
    char word[32];
    std::snprintf(word, sizeof word, "%s", option);
    char* argv[] = {program, word, nullptr};
    startUpLayer(2, argv);
  };
  EXPECT_EXIT(start("--help"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(start("--version"), ::testing::ExitedWithCode(0), "");
  // The pattern is matched against standard error, where the program's name shows without its
  // directory. The empty patterns above accept any output.
  EXPECT_EXIT(start("--scale=99"), ::testing::ExitedWithCode(2),
              "^pigment-separation: --scale needs a number from 1 to 16, not '99' \\(see --help\\)\n$");
}

TEST(Quoted, EscapesWhatWouldHideOrCutTheText) {
  EXPECT_EQ(quoted("shot.png"), "'shot.png'");
  // The length is given because a plain literal would end at the NUL and pass only "a".
  EXPECT_EQ(quoted(std::string_view("a\0b", 3)), "'a\\x00b'");
  // A backslash is doubled, so an escape cannot be confused with the same characters in the text.
  // Bytes above 0x7F are escaped one by one: the two bytes of one UTF-8 letter give two escapes.
  EXPECT_EQ(quoted("\x1b[2J\n\\\xc3\xa9"), "'\\x1B[2J\\x0A\\\\\\xC3\\xA9'");
}

}  // namespace

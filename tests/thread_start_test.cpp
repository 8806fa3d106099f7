// A thread of the layer's that the system cannot give (a limit on processes
// or on address space): the game says so in one line and ends with status 1,
// the terminal given back first. The display thread's case is the real
// program's, under real limits, in command_line_test.sh.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "screen/layer.h"
#include "screen/terminal/terminal_text.h"
#include "tests/read_all.h"
#include "tests/no_new_threads.h"

namespace {

TEST(ThreadStart, NoTerminalThreadEndsTheGameWithOneLineAfterGivingTheTerminalBack) {
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(errors[1], STDERR_FILENO);
    close(errors[0]);
    close(errors[1]);
    // As in the game, nothing above would catch what escapes.
    []() noexcept {
      char name[] = "/usr/games/pigment-separation";
      char* argv[] = {name, nullptr};
      startUpLayer(1, argv);
      // Told, not asked: nobody on the pty would answer.
      setenv("PIGMENT_TERMINAL_GRAPHICS", "none", 1);
      takeTerminal();
      NoNewThreads none;
      startTerminalText();
    }();
    _exit(0);
  }
  close(errors[1]);
  std::string shown = readAll(master);
  close(master);
  std::string said = readAll(errors[0]);
  close(errors[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string start = "pigment-separation: cannot start the terminal thread (";
  EXPECT_TRUE(said.starts_with(start) && said.ends_with(")\n") && said.find('\n') == said.size() - 1) << said;
  std::size_t taken = shown.find("\x1b[?1049h");
  ASSERT_NE(taken, std::string::npos) << "the terminal was not taken";
  EXPECT_NE(shown.find("\x1b[?1049l", taken), std::string::npos) << "the terminal was not given back";
}

}  // namespace

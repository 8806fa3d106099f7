// What the quit path writes to the terminal, read through a pseudo-terminal,
// and that nothing is written when the output is not a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "screen/display.h"
#include "screen/text.h"
#include "tests/read_all.h"

namespace {

void quitPathOnConsole() {
  setScreenMode(0);
  setConsoleSize(80, 25);
  setTextColor(7);
}

int exitStatus(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each sequence in turn, later ones after earlier ones.
void expectInOrder(const std::string& output, std::initializer_list<const char*> sequences) {
  std::size_t from = 0;
  for (const char* sequence : sequences) {
    std::size_t at = output.find(sequence, from);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << sequence + 1;
    from = at + std::string(sequence).size();
  }
}

TEST(ConsoleOutput, QuitPathReachesTheTerminal) {
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    quitPathOnConsole();
    _exit(0);
  }
  std::string output = readAll(master);
  close(master);
  EXPECT_EQ(exitStatus(child), 0);
  expectInOrder(output, {"\x1b[r",  // scroll region: all rows
                         "\x1b[2J", "\x1b[H",  // clear, home
                         "\x1b[r", "\x1b[1;1H",  // setConsoleSize
                         "\x1b[39m"});  // colour 7: the terminal's own foreground, background untouched
  // What a player would not want done to the terminal they play in.
  EXPECT_EQ(output.find("\x1b[3J"), std::string::npos) << "the scroll-back is wiped";
  EXPECT_EQ(output.find("\x1b[8;"), std::string::npos) << "the terminal's window is asked to resize";
  EXPECT_EQ(output.find("\x1b[37m"), std::string::npos) << "light grey is forced on the terminal's theme";
  EXPECT_EQ(output.find("\x1b[0m"), std::string::npos) << "a reset would change the background";
  EXPECT_EQ(output.find(";4"), std::string::npos) << "no background was given";
}

TEST(ConsoleOutput, StandardErrorServesWhenOnlyItIsATerminal) {
  int master = -1;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    quitPathOnConsole();
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string onTerminal = readAll(master);
  std::string onPipe = readAll(pipeEnds[0]);
  close(master);
  close(pipeEnds[0]);
  EXPECT_EQ(exitStatus(child), 0);
  EXPECT_NE(onTerminal.find("\x1b[39m"), std::string::npos);
  EXPECT_EQ(onPipe, "");
}

TEST(ConsoleOutput, NothingWhenNeitherOutputIsATerminal) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    quitPathOnConsole();
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string output = readAll(pipeEnds[0]);
  close(pipeEnds[0]);
  EXPECT_EQ(exitStatus(child), 0);
  EXPECT_EQ(output, "");
}

}  // namespace

/*
 * Runs the replay tool through the shell in a folder named after the running test, and collects
 * its exit status, output and pictures. The folder is shared by the runs of one test, so pictures
 * of an earlier run stay until overwritten.
 */
#include "tests/replay_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/indexed_png.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string testFolder() {
  static std::string made;
  // Null outside a running test, so testFolder must be called from within one.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = std::string(PIGMENT_BINARY_DIR) + "/replay-runs/" + info->test_suite_name() + "." +
                       info->name();
  // Only a change of test empties the folder; later calls in the same test keep its files.
  if (made != folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    made = folder;
  }
  return folder;
}

ReplayRun runReplayTool(const std::string& script, const std::string& options, bool withScript,
                        const std::string& prefix) {
  std::string folder = testFolder();
  std::ofstream(folder + "/script.txt", std::ios::binary) << script;
  std::string command = "cd '" + folder + "' && " + prefix + "'" + PIGMENT_REPLAY + "' " + options +
                        (withScript ? " script.txt" : "") + " > out.txt 2> err.txt";
  int status = std::system(command.c_str());
  ReplayRun run;
  run.folder = folder;
  // -1 stands for a shell that a signal ended, which no exit status can equal.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(folder + "/out.txt");
  run.err = readFile(folder + "/err.txt");
  return run;
}

Shot loadShot(const std::string& name, const std::string& folder) {
  Shot shot;
  shot.ok = readIndexedPng(folder + "/" + name, shot.frame, shot.palette);
  return shot;
}

/*
 * Runs a pulseaudio process in a fresh temporary directory and takes both away again.
 * startPrivatePulse makes the directory, starts the guard shell and then the server, and polls the
 * server's socket until a connect succeeds. usePrivatePulse points the environment at that same
 * socket. The state is all in the PrivatePulse record, where a server or guard not above 0, a
 * negative guardPipe and an empty runtimeDir mean nothing to clean up, so stopPrivatePulse can
 * follow a failed start and run again in the destructor.
 */
#include "tests/private_pulse.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Must agree with the PULSE_RUNTIME_PATH given to the server, which puts its socket "native"
// there.
std::string socketPath(const PrivatePulse& pulse) { return pulse.runtimeDir + "/pulse/native"; }

std::string findInPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The last entry has no colon, so end becomes the size and start the size plus 1, which ends the
  // loop. "/usr/bin:/bin" (13 characters) gives starts 0, 9 and 14.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// The result points into the strings, which must outlive it and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

bool takesConnections(const PrivatePulse& pulse) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = socketPath(pulse);
  // Copies at most one byte less than the array, so the zeroed last byte still ends the path.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// True only once per process: waitpid reaps it, and a later call gets -1. The caller must then
// forget the pid, which the system may reuse.
bool exited(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// In a process of its own session: a stopped server is then never sent the
// SIGHUP and SIGCONT that the kernel gives a stopped process group left
// without its parent's session, and it dies with the test process.
pid_t spawnServer(const std::string& program, std::vector<std::string> arguments, std::vector<std::string> environment,
                  const std::string& outputPath) {
  // Built before the fork, so the child allocates nothing between fork and execve.
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    // Survives the execve. Linux sends it when the thread that forked ends, so that thread must
    // outlive the server's use.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl would send no signal; the changed parent pid shows it.
    if (getppid() != parent) _exit(1);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    close_range(3, ~0U, 0);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(output);
  close(input);
  return pid;
}

// Removes the directory unless told "done" first: the test process died.
pid_t spawnGuard(const std::string& directory, int& talk) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  // The second "sh" is $0 and the directory $1, so the shell never parses the path as code. At end
  // of file word is empty and rm runs.
  std::vector<std::string> arguments{"sh", "-c", "read -r word; [ \"$word\" = done ] || rm -rf -- \"$1\"", "sh",
                                     directory};
  std::vector<char*> argv = pointers(arguments);
  char* envp[] = {nullptr};
  int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(ends[1], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    // Also closes the child's copy of ends[0]; held open, it would keep the read from ever seeing
    // the test process go.
    close_range(3, ~0U, 0);
    execve("/bin/sh", argv.data(), envp);
    _exit(127);
  }
  close(quiet);
  close(ends[1]);
  talk = ends[0];
  return pid;
}

}  // namespace

PrivatePulse::~PrivatePulse() { stopPrivatePulse(*this); }

bool startPrivatePulse(PrivatePulse& pulse) {
  std::string program = findInPath("pulseaudio");
  if (program.empty()) {
    pulse.failure = "pulseaudio is not installed";
    return false;
  }
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pigment-pulse-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    pulse.failure = "no runtime directory";
    return false;
  }
  pulse.runtimeDir = pattern;
  std::string home = pulse.runtimeDir + "/home";
  mkdir(home.c_str(), 0700);
  // Before the server starts, so the directory is guarded from here on.
  pulse.guard = spawnGuard(pulse.runtimeDir, pulse.guardPipe);

  // Without daemonizing, the forked pid stays the server's own; -n skips the default startup
  // script, so just the two modules named here load.
  std::vector<std::string> arguments{"pulseaudio",
                                     "--system=no",
                                     "--daemonize=no",
                                     "--exit-idle-time=-1",
                                     "-n",
                                     "--use-pid-file=no",
                                     "--load=module-null-sink",
                                     "--load=module-native-protocol-unix auth-anonymous=1",
                                     "--log-target=file:" + pulse.runtimeDir + "/pa.log"};
  const char* path = getenv("PATH");
  std::vector<std::string> environment{"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                       "XDG_RUNTIME_DIR=" + pulse.runtimeDir,
                                       "PULSE_RUNTIME_PATH=" + pulse.runtimeDir + "/pulse", "HOME=" + home};
  pulse.server = spawnServer(program, arguments, environment, pulse.runtimeDir + "/pa.out");
  if (pulse.server < 0) {
    pulse.server = 0;
    pulse.failure = "fork failed";
    return false;
  }
  // Generous: the machine may be loaded. It takes some 30 ms here.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (takesConnections(pulse)) return true;
    if (exited(pulse.server)) {
      // Already reaped, so stopPrivatePulse must not signal this pid.
      pulse.server = 0;
      pulse.failure = "pulseaudio ended at start; see " + pulse.runtimeDir + "/pa.out";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pulse.failure = "pulseaudio took no connection in 20 s";
  return false;
}

// Changes the environment of the whole process: call it after a successful start and before
// clients or other threads read it.
void usePrivatePulse(const PrivatePulse& pulse) {
  setenv("PULSE_SERVER", ("unix:" + socketPath(pulse)).c_str(), 1);
  setenv("XDG_RUNTIME_DIR", pulse.runtimeDir.c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", (pulse.runtimeDir + "/pulse").c_str(), 1);
  // libpulse's cookie and client configuration live under here.
  setenv("XDG_CONFIG_HOME", (pulse.runtimeDir + "/home").c_str(), 1);
}

void stallPrivatePulse(const PrivatePulse& pulse) {
  // A pid of 0 would make kill stop the test's own process group.
  if (pulse.server > 0) kill(pulse.server, SIGSTOP);
}

void resumePrivatePulse(const PrivatePulse& pulse) {
  if (pulse.server > 0) kill(pulse.server, SIGCONT);
}

void stopPrivatePulse(PrivatePulse& pulse) {
  if (pulse.server > 0) {
    // A stopped process acts on SIGTERM only once it is continued.
    kill(pulse.server, SIGCONT);
    kill(pulse.server, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool gone = false;
    while (!(gone = exited(pulse.server)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) {
      kill(pulse.server, SIGKILL);
      waitpid(pulse.server, nullptr, 0);
    }
    pulse.server = 0;
  }
  if (!pulse.runtimeDir.empty()) {
    std::error_code ignored;
    // After the server's end, so it writes nothing more here. The error_code form reports failure
    // without throwing, as the destructor needs.
    std::filesystem::remove_all(pulse.runtimeDir, ignored);
    pulse.runtimeDir.clear();
  }
  if (pulse.guardPipe >= 0) {
    // Sent only after the removal: if the test process dies halfway, the guard finishes it.
    // MSG_NOSIGNAL spares the test a SIGPIPE when the guard is already gone.
    send(pulse.guardPipe, "done\n", 5, MSG_NOSIGNAL);
    close(pulse.guardPipe);
    pulse.guardPipe = -1;
  }
  if (pulse.guard > 0) {
    waitpid(pulse.guard, nullptr, 0);
    pulse.guard = 0;
  }
}

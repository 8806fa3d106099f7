// The desktop platform's counter, sleep and console writer.
#include <sys/times.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "screen/platform.h"

namespace {

// 1 / counts per second, fixed at the first reading.
const double counterFactor = 1.0 / 1e9;

bool counterWorks() {
  timespec ts;
  return clock_gettime(CLOCK_MONOTONIC, &ts) == 0;
}

// The millisecond tick count since system start, 32 bits as it wraps.
std::uint32_t tickCountMs() {
  static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(times(nullptr)) * 1000 / ticksPerSecond);
}

int consoleDescriptor() {
  if (isatty(STDOUT_FILENO)) return STDOUT_FILENO;
  if (isatty(STDERR_FILENO)) return STDERR_FILENO;
  return -1;
}

}  // namespace

double platformClockSeconds() {
  static const bool haveCounter = counterWorks();
  if (!haveCounter) return tickCountMs() * 0.001;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  auto count = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
  return static_cast<double>(count) * counterFactor;
}

void platformSleep(double seconds) {
  if (seconds <= 0) return;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void platformWriteConsole(std::string_view bytes) {
  static const int fd = consoleDescriptor();
  if (fd < 0) return;
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

const bool platformRunsDisplayThread = true;

// The window's keys arrive on the display thread; a poll has nothing to do.
void platformKeyboardPoll() {}

#include "screen/layer.h"

// Windows' window and console take no descriptor: mingw's unistd.h has no fcntl.
#if __has_include(<unistd.h>) && !defined(_WIN32)
#define PIGMENT_STANDARD_DESCRIPTORS 1
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cfenv>
#include <cstdio>
#include <cstdlib>

#include "screen/options.h"
#include "screen/platform.h"

namespace {

std::string title;

// A standard descriptor closed at start goes to the next file or socket
// opened (the display's connection), and what is meant for it into that:
// each one closed is opened on /dev/null first.
void openClosedStandardDescriptors() {
#if defined(PIGMENT_STANDARD_DESCRIPTORS)
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, so this one: those below it are open.
    open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
#endif
}

}  // namespace

void startUpLayer(int argc, char** argv) {
  openClosedStandardDescriptors();
  title = windowTitleFromPath(argc > 0 && argv[0] ? argv[0] : "");
  CommandLine line = parseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::help:
      std::fputs(usageText(title, platformDefaultScaleHelp).c_str(), stdout);
      std::exit(0);
    case CommandLine::Action::version:
      std::fputs(versionText().c_str(), stdout);
      std::exit(0);
    case CommandLine::Action::error:
      std::fprintf(stderr, "%s: %s (see --help)\n", title.c_str(), line.error.c_str());
      std::exit(2);
    case CommandLine::Action::run:
      layerOptions = line.options;
      break;
  }
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  // The x87 unit's own precision control: a 64-bit mantissa (bits 8-9 set)
  // and rounding to nearest (bits 10-11 clear), whatever the system set.
  unsigned short control;
  asm volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~0x0F00u) | 0x0300u);
  asm volatile("fldcw %0" : : "m"(control));
#endif
}

const std::string& programTitle() { return title; }

std::string windowTitleFromPath(std::string_view path) {
#if defined(_WIN32)
  // C:\Games\game.exe, C:game.exe and C:/Games/game.exe alike.
  constexpr std::string_view separators = "\\/:";
#else
  constexpr std::string_view separators = "/";
#endif
  auto slash = path.find_last_of(separators);
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}

std::string scaleLoweredNotice(std::string_view ownScale, int wanted, int usableWidth, int usableHeight, int scale) {
  std::string by = layerOptions.scale ? "--scale" : std::string(ownScale);
  return title + ": a window at " + by + " " + std::to_string(wanted) + " would not fit the screen (" +
         std::to_string(usableWidth) + " x " + std::to_string(usableHeight) + " usable); scale " +
         std::to_string(scale) + " is used\n";
}

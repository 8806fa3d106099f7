#include "screen/layer.h"

#include <fpu_control.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>

#include "screen/options.h"

namespace {

std::string title;

}  // namespace

void startUpLayer(int argc, char** argv) {
  title = windowTitleFromPath(argc > 0 && argv[0] ? argv[0] : "");
  CommandLine line = parseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::help:
      std::fputs(usageText(title).c_str(), stdout);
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
  fpu_control_t control;
  _FPU_GETCW(control);
  control = (control & ~(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE | _FPU_RC_ZERO)) | _FPU_EXTENDED |
            _FPU_RC_NEAREST;
  _FPU_SETCW(control);
}

const std::string& programTitle() { return title; }

std::string windowTitleFromPath(std::string_view path) {
  auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}

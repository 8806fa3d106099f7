#include "screen/layer.h"

#include <fpu_control.h>

#include <cfenv>

namespace {

std::string title;

}  // namespace

void startUpLayer(int argc, char** argv) {
  title = windowTitleFromPath(argc > 0 && argv[0] ? argv[0] : "");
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

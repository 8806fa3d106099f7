// BEL: Beep sounds 1000 Hz for 250 ms and blocks meanwhile, so it runs on a
// thread of its own. BELs that come while one sounds give one more beep.
#include <windows.h>

#include "screen/platform.h"

namespace {

HANDLE beepWanted = nullptr;

DWORD WINAPI beeper(void*) {
  for (;;) {
    WaitForSingleObject(beepWanted, INFINITE);
    Beep(1000, 250);
  }
}

// A beeper that cannot start leaves the game without sound.
bool startBeeper() {
  beepWanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!beepWanted) return false;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, beeper, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace

void platformBeep() {
  static const bool started = startBeeper();
  if (started) SetEvent(beepWanted);
}

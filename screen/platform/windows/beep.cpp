// BEL: Beep sounds 1000 Hz for 250 ms and blocks meanwhile, so it runs on a
// thread of its own. BELs that come while one sounds give one more beep.
#include "screen/platform/windows/beep.h"

#include <windows.h>

#include <atomic>

#include "screen/platform.h"

namespace {

HANDLE beepWanted = nullptr;
std::atomic<bool> started{false};
// Whether this window's BELs have tried to start it.
std::atomic<bool> tried{false};

DWORD WINAPI beeper(void*) {
  for (;;) {
    WaitForSingleObject(beepWanted, INFINITE);
    Beep(1000, 250);
  }
}

// A beeper that cannot start leaves the game without sound.
bool startBeeper() {
  if (!beepWanted) beepWanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!beepWanted) return false;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, beeper, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace

void letBeeperTryAgain() { tried = false; }

// Called under the display lock, from the game's thread only.
void platformBeep() {
  if (!started && !tried.exchange(true)) started = startBeeper();
  if (started) SetEvent(beepWanted);
}

// The Windows platform's counter, sleep, and wait between cycles.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>

#include "screen/platform.h"
#include "screen/platform/windows/console.h"

// mingw-w64 10's headers lack it (Windows 10 1803 on).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

const bool platformRunsDisplayThread = true;
const char platformDefaultScaleHelp[] =
    "                 monitor's scale (its DPI / 96, rounded: 150 % gives 2)";

namespace {

// Seconds per count of the performance counter; 0 when there is none.
double secondsPerCount() {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return 0;
  return 1.0 / static_cast<double>(frequency.QuadPart);
}

// A waitable timer for each thread that sleeps. A plain Sleep, or a plain
// timer, moves in the system's ticks of 15.6 ms: the high-resolution kind
// where Windows has it, else the system's timer resolution raised to 1 ms
// for the rest of the process.
struct ThreadTimer {
  HANDLE handle = nullptr;
  bool tried = false;
  ~ThreadTimer() {
    if (handle) CloseHandle(handle);
  }
};
thread_local ThreadTimer timer;

HANDLE threadTimer() {
  if (timer.tried) return timer.handle;
  timer.tried = true;
  timer.handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!timer.handle) {
    static const bool raised = timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)raised;
    timer.handle = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  }
  return timer.handle;
}

// Made before main, so that a wake never allocates and never finds none.
// Auto-reset: a wake that came between waits ends the next one, once.
const HANDLE wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);

// Relative, in units of 100 ns.
bool setTimer(HANDLE handle, double seconds) {
  LARGE_INTEGER due;
  due.QuadPart = -std::max(1LL, static_cast<long long>(seconds * 1e7));
  return SetWaitableTimer(handle, &due, 0, nullptr, nullptr, FALSE) != 0;
}

}  // namespace

double platformClockSeconds() {
  static const double factor = secondsPerCount();
  LARGE_INTEGER count;
  if (factor > 0 && QueryPerformanceCounter(&count)) return static_cast<double>(count.QuadPart) * factor;
  // The millisecond tick count since system start, 32 bits: it wraps after 49.7 days.
  return static_cast<double>(GetTickCount()) * 0.001;
}

void platformSleep(double seconds) {
  if (!(seconds > 0)) return;
  seconds = std::min(seconds, 86400.0);
  HANDLE handle = threadTimer();
  if (handle && setTimer(handle, seconds)) {
    WaitForSingleObject(handle, INFINITE);
    return;
  }
  Sleep(static_cast<DWORD>(std::ceil(seconds * 1000)));
}

void platformWakeDisplay() { SetEvent(wakeEvent); }

// Messages for the thread's windows (what came before the wait too), the
// console's keys while taken, the wake, or the timer, whichever comes first.
void platformWaitForInput(double seconds) {
  if (!(seconds > 0)) return;
  seconds = std::min(seconds, 86400.0);
  HANDLE handles[3];
  DWORD count = 0;
  if (wakeEvent) handles[count++] = wakeEvent;
  HANDLE timer = threadTimer();
  DWORD milliseconds = static_cast<DWORD>(std::ceil(seconds * 1000));
  if (timer && setTimer(timer, seconds)) {
    handles[count++] = timer;
    milliseconds = INFINITE;
  }
  HANDLE keyboard = terminalKeyboard();
  if (keyboard != INVALID_HANDLE_VALUE) handles[count++] = keyboard;
  MsgWaitForMultipleObjectsEx(count, handles, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (timer) CancelWaitableTimer(timer);
}

// The window's keys arrive on the display thread; a poll has nothing to do.
void platformKeyboardPoll() {}

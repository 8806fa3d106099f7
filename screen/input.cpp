#include "screen/input.h"

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "screen/display_lock.h"
#include "screen/display_wake.h"
#include "screen/options.h"
#include "screen/platform.h"

namespace {

// A ring of 16 slots holding at most 15 entries; guarded by the display lock.
struct KeyBuffer {
  std::array<int, 16> slots{};
  int head = 0;
  int tail = 0;
  bool keyHit = false;
};

KeyBuffer keys;
std::uint32_t state = 327680;

// Where readKey rests under --power-save until pushKey wakes it. The count
// of pushes is raised under the display lock; taking the mutex before the
// notification means a reader that saw the old count is already waiting.
struct KeyWake {
  std::mutex mutex;
  std::condition_variable pushed;
  std::atomic<unsigned> pushes{0};
};
KeyWake wake;

constexpr std::chrono::microseconds longestRest{500};

// Only where keys come from a thread of their own: the headless platform
// (tests, the replay tool) must never wait, so replays stay the same.
bool restsForKeys() { return layerOptions.powerSave && platformRunsDisplayThread; }

// Takes the oldest entry (-1 when none) and clears keyHit; pushesSeen is the
// count of pushes at that moment.
int takeEntry(unsigned& pushesSeen) {
  DisplayGuard guard(displayLock);
  int entry = -1;
  if (keys.head != keys.tail) {
    entry = keys.slots[keys.head];
    keys.head = (keys.head + 1) % 16;
    // The game's answer to it is the next change: shown at once.
    armWakeForChange();
  }
  keys.keyHit = false;
  pushesSeen = wake.pushes.load(std::memory_order_relaxed);
  return entry;
}

}  // namespace

void pushKey(int entry) {
  {
    DisplayGuard guard(displayLock);
    keys.slots[keys.tail] = entry;
    keys.tail = (keys.tail + 1) % 16;
    if (keys.tail == keys.head) keys.head = (keys.head + 1) % 16;
    keys.keyHit = true;
    wake.pushes.fetch_add(1, std::memory_order_relaxed);
  }
  if (platformRunsDisplayThread) {
    { std::lock_guard<std::mutex> hold(wake.mutex); }
    wake.pushed.notify_one();
  }
}

void resetKeyBuffer() {
  DisplayGuard guard(displayLock);
  keys = KeyBuffer{};
}

KeyString readKey() {
  platformKeyboardPoll();
  unsigned pushesSeen;
  int entry = takeEntry(pushesSeen);
  if (entry < 0 && restsForKeys()) {
    {
      std::unique_lock<std::mutex> hold(wake.mutex);
      wake.pushed.wait_for(hold, longestRest, [&] { return wake.pushes.load(std::memory_order_relaxed) != pushesSeen; });
    }
    entry = takeEntry(pushesSeen);
  }
  // No entry, or a character entry of code 0: used up but reads as no key.
  if (entry <= 0) return {};
  if (entry < 256) return KeyString(1, static_cast<char>(entry));
  return KeyString{'\0', static_cast<char>(entry - 256)};
}

void waitForKey() {
  for (;;) {
    platformKeyboardPoll();
    bool hit;
    {
      DisplayGuard guard(displayLock);
      hit = keys.keyHit;
      keys.keyHit = false;
    }
    if (hit) return;
    platformSleep(0.050);
  }
}

std::string toUpperAscii(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return result;
}

int compareStrings(std::string_view a, std::string_view b) {
  std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int charCodeAt(std::string_view s, int position) {
  if (position < 1 || static_cast<std::size_t>(position) > s.size()) return 0;
  return static_cast<unsigned char>(s[position - 1]);
}

double clockSeconds() { return platformClockSeconds(); }

void seedRandom(double seed) {
  // Only the seed's bit pattern counts: the upper half of the double.
  auto hi = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(seed) >> 32);
  state = (((hi >> 16) ^ (hi & 0xFFFF)) << 8) | (state & 0xFF);
}

double nextRandom() {
  state = (state * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  return static_cast<double>(state) / 16777216.0;
}

std::uint32_t randomState() { return state; }
void setRandomState(std::uint32_t value) { state = value & 0xFFFFFFu; }

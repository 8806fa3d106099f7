// BEL: a 1000 Hz square wave for 250 ms, played by the beeper's thread.
//
// A stalled sound server holds SDL's audio calls for 30 s (connecting), 60 s
// (connecting, then again through ALSA's pulse plugin) or for ever (closing a
// device whose server stopped). So every audio call is made on the beeper, a
// detached thread that nobody waits for, and the rest of the program touches
// only atomics here. What keeps the two threads' SDL calls apart:
// - Audio comes up with SDL_AudioInit, not SDL_InitSubSystem: the counted
//   init changes SDL's subsystem counts, unlocked, on both sides of its
//   blocking connect, and the display thread changes them whenever video
//   comes and goes.
// - The display thread holds the event subsystem for audio, so quitting video
//   never tears down the event queue that SDL's audio threads post to.
// - SDL_Quit, which frees hints and events from under anyone using them, runs
//   only with the beeper out of SDL and audio down.
// - The beeper enters SDL only through the gate, which the display thread
//   shuts while no window is open and which is never waited on.
// - SDL's hints are an unlocked list that audio reads: the window sets the
//   same ones at every open, so that only the first open, before the beeper
//   starts, adds to it.
#include "screen/platform/desktop/sdl_beep.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "screen/platform.h"
#include "screen/thread_start.h"

namespace {

constexpr int beepHz = 1000;
constexpr int beepMs = 250;
constexpr std::int64_t msNs = 1'000'000;
// A beep that cannot start this soon after its BEL would belong to nothing
// on the screen any more.
constexpr std::int64_t staleNs = 200 * msNs;
// A beep still queued this long has met a device that does not play.
// Generous: PulseAudio's null sink holds a new stream's first 2 s.
constexpr std::int64_t stalledNs = (beepMs + 2500) * msNs;
// A failed open is tried again at a BEL after this, doubling each time: a
// server that stopped or died may come back, and every try costs the beeper
// up to a minute and prints ALSA's complaints.
constexpr std::int64_t firstRetryNs = 5000 * msNs;
constexpr std::int64_t longestRetryNs = 60000 * msNs;

// The gate's bits. One atomic word, so that shutting the gate and the
// beeper's entering are ordered: whichever comes second sees the other.
constexpr int windowUp = 1;  // the display thread lets the beeper into SDL
constexpr int inSdl = 2;     // the beeper is in SDL, or about to look whether it may be
std::atomic<int> gate{0};

// BELs so far that reached the beeper, and when the newest was asked for.
std::atomic<std::uint64_t> belsAsked{0};
std::atomic<std::int64_t> newestBelAt{0};
// Changed by the beeper only while in SDL, read by the display thread only
// after seeing it out.
std::atomic<bool> audioUp{false};

struct Counts {
  std::atomic<std::uint64_t> bels{0}, sounded{0}, dropped{0}, opensTried{0}, opensFailed{0};
};
Counts counts;

// The display thread's; one display thread ends before the next one starts.
bool beeperStarted = false;
bool eventsHeld = false;

std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The beeper's device, on the beeper's stack: nothing of it is destroyed at
// exit while the beeper may still be inside SDL.
struct Device {
  SDL_AudioDeviceID id = 0;
  std::vector<std::int16_t> beep;
  // Takes the place of a beep that hangs in a stalled device.
  std::vector<std::int16_t> silence;
  std::int64_t queuedAt = 0;
  std::int64_t nextTry = 0;
  std::int64_t retryAfter = firstRetryNs;
};

std::vector<std::int16_t> squareWave(int rate) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(rate) * beepMs / 1000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double phase = std::fmod(static_cast<double>(i) * beepHz / rate, 1.0);
    samples[i] = phase < 0.5 ? 6000 : -6000;
  }
  return samples;
}

void queue(const Device& device, const std::vector<std::int16_t>& samples) {
  SDL_QueueAudio(device.id, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
}

void takeDownAudio(Device& device) {
  if (device.id) SDL_CloseAudioDevice(device.id);
  device.id = 0;
  SDL_AudioQuit();
  audioUp.store(false);
}

bool openDevice(Device& device) {
  if (steadyNs() < device.nextTry) return false;
  counts.opensTried.fetch_add(1);
  if (SDL_AudioInit(nullptr) == 0) {
    audioUp.store(true);
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device.id) {
      device.beep = squareWave(obtained.freq);
      device.silence.assign(static_cast<std::size_t>(obtained.freq / 100), 0);
      SDL_PauseAudioDevice(device.id, 0);
      device.retryAfter = firstRetryNs;
      return true;
    }
    takeDownAudio(device);
  }
  counts.opensFailed.fetch_add(1);
  device.nextTry = steadyNs() + device.retryAfter;
  device.retryAfter = std::min(2 * device.retryAfter, longestRetryNs);
  return false;
}

// Whether the beep asked for at askedAt was queued.
bool playBeep(Device& device, std::int64_t askedAt) {
  // SDL marks a device stopped when its server went away; its thread has
  // ended then, so closing it does not wait.
  if (device.id && SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED) takeDownAudio(device);
  if (!device.id && !openDevice(device)) return false;
  std::int64_t now = steadyNs();
  if (now - askedAt > staleNs) return false;
  // A beep still sounding takes no other. One that never ends has met a
  // stalled server: a little silence takes its place, so that it does not
  // sound late when the server comes back, and the queue draining tells that
  // it did.
  if (SDL_GetQueuedAudioSize(device.id) > 0) {
    if (now - device.queuedAt > stalledNs) {
      SDL_ClearQueuedAudio(device.id);
      queue(device, device.silence);
      device.queuedAt = now;
    }
    return false;
  }
  queue(device, device.beep);
  device.queuedAt = now;
  return true;
}

bool serve(Device& device, std::int64_t askedAt) {
  bool played = false;
  if (gate.fetch_or(inSdl) & windowUp) played = playBeep(device, askedAt);
  gate.fetch_and(~inSdl);
  return played;
}

// BELs that came while one was served are dropped with it: one beep at a time.
void runBeeper() {
  Device device;
  std::uint64_t taken = 0;
  for (;;) {
    belsAsked.wait(taken);
    std::uint64_t asked = belsAsked.load();
    bool played = serve(device, newestBelAt.load());
    counts.sounded.fetch_add(played ? 1 : 0);
    counts.dropped.fetch_add(asked - taken - (played ? 1 : 0));
    taken = asked;
  }
}

}  // namespace

void openBeeper() {
  if (!eventsHeld) eventsHeld = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  if (!eventsHeld) return;
  if (!beeperStarted) {
    // Without a thread of its own there is no sound; the next window tries again.
    std::thread beeper;
    std::string why;
    if (!startThread(beeper, why, runBeeper)) return;
    beeper.detach();
    beeperStarted = true;
  }
  gate.fetch_or(windowUp);
}

void shutBeeper() { gate.fetch_and(~windowUp); }

bool beeperLetsSdlQuit() {
  if (gate.load() != 0 || audioUp.load()) return false;
  // SDL_Quit lets go of every subsystem, the events held for audio too.
  eventsHeld = false;
  return true;
}

BeeperCounts beeperCounts() {
  BeeperCounts now;
  now.bels = counts.bels.load();
  now.sounded = counts.sounded.load();
  now.dropped = counts.dropped.load();
  now.opensTried = counts.opensTried.load();
  now.opensFailed = counts.opensFailed.load();
  now.insideSdl = (gate.load() & inSdl) != 0;
  now.audioUp = audioUp.load();
  return now;
}

// On the game's thread, maybe under the display lock: it only leaves word.
void platformBeep() {
  counts.bels.fetch_add(1);
  if (!(gate.load() & windowUp)) {
    counts.dropped.fetch_add(1);
    return;
  }
  newestBelAt.store(steadyNs());
  belsAsked.fetch_add(1);
  belsAsked.notify_one();
}

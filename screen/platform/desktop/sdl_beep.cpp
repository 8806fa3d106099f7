// BEL: a 1000 Hz square wave for 250 ms, where an audio device exists.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "screen/platform.h"
#include "screen/platform/desktop/sdl_window.h"

namespace {

// The display thread's, but for the request flag.
struct Beeper {
  bool tried = false;
  SDL_AudioDeviceID audio = 0;
  int rate = 0;
};

Beeper beeper;
std::atomic<bool> beepRequested{false};

bool openAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  beeper.audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (!beeper.audio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  beeper.rate = obtained.freq;
  SDL_PauseAudioDevice(beeper.audio, 0);
  return true;
}

}  // namespace

void serveBeep() {
  if (!beepRequested.exchange(false, std::memory_order_acq_rel)) return;
  if (!beeper.tried) {
    beeper.tried = true;
    openAudio();
  }
  if (!beeper.audio) return;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(beeper.rate / 4));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double phase = std::fmod(static_cast<double>(i) * 1000.0 / beeper.rate, 1.0);
    samples[i] = phase < 0.5 ? 6000 : -6000;
  }
  SDL_ClearQueuedAudio(beeper.audio);
  SDL_QueueAudio(beeper.audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
}


void closeBeep() {
  if (beeper.audio) {
    SDL_CloseAudioDevice(beeper.audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  beeper = Beeper{};
}

// Only leaves a request for the display thread: called on the game's.
void platformBeep() { beepRequested.store(true, std::memory_order_release); }

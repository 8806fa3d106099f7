#pragma once
// A PulseAudio server of a test's own: its own runtime directory, one null
// sink, anonymous clients, no other server met. Stopped and its directory
// removed when the record goes; should the test process die first, the
// server dies with it and a guard process removes the directory.
#include <sys/types.h>

#include <string>

struct PrivatePulse {
  pid_t server = 0;
  pid_t guard = 0;
  int guardPipe = -1;
  std::string runtimeDir;
  // Why start failed, for the test's message.
  std::string failure;

  PrivatePulse() = default;
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;
  ~PrivatePulse();
};

// Starts the server and waits until it takes connections; false, with
// pulse.failure set, when it does not come up. Call before starting threads.
bool startPrivatePulse(PrivatePulse& pulse);

// Points this process's PulseAudio clients (SDL, ALSA's pulse plugin) at it
// alone: no autospawn, no user configuration.
void usePrivatePulse(const PrivatePulse& pulse);

// SIGSTOP and SIGCONT: a server that takes connections and answers nothing.
void stallPrivatePulse(const PrivatePulse& pulse);
void resumePrivatePulse(const PrivatePulse& pulse);

void stopPrivatePulse(PrivatePulse& pulse);

#pragma once
// What the window's connection and the terminal give platformWaitForInput
// (input_wait.cpp).
#include <SDL2/SDL.h>

// The window's connection for one wait: queued when events already wait in
// SDL's, Xlib's or libwayland's queues, so that no wait should begin; else
// the descriptor to watch, -1 where it cannot be watched.
struct WindowWatch {
  bool queued = false;
  int fd = -1;
};

// X11 (x11_pending.cpp): the queues looked at after a flush.
WindowWatch beginX11Watch(SDL_Window* window);
// Wayland (wayland_pending.cpp): a read is prepared when a descriptor is
// given, and endWaylandWatch must follow: it reads what came when readable,
// and is true when some of it is for SDL (not only our buffers' releases).
WindowWatch beginWaylandWatch(SDL_Window* window);
bool endWaylandWatch(bool readable);

// Standard input while the terminal's keyboard is taken, else -1.
int terminalKeyboardFd();

#pragma once
// The SDL2 window's state, shared by the files of the desktop backend. Every
// SDL call of the program but the beeper's (sdl_beep.h) runs on the display
// thread, which owns this record.
#include <SDL2/SDL.h>

#include "screen/picture.h"
#include "screen/platform/desktop/sdl_keys.h"

struct SdlWindow {
  SDL_Window* window = nullptr;
  bool fullScreen = false;
  // Full screen as the window manager (on Wayland, the compositor) last had
  // it: it may change that by itself, and then the window follows.
  bool managerFullScreen = false;
  // The whole picture goes out again at the next refresh.
  bool repaintAll = true;
  bool screenSaverWasOn = true;
  // Screen pixels per picture pixel across, while windowed.
  int scale = 1;
  // SDL's Wayland driver, where libdecor draws the title bar.
  bool wayland = false;
  // SDL's X11 driver, whose flags do not follow the window manager.
  bool x11 = false;
  // The picture goes into buffers of our own (Wayland), not the window surface.
  bool ownBuffers = false;
  KeyTranslation keys;
};

extern SdlWindow sdlWindow;

// The presentation's hold on the window surface; let go before the window goes.
void forgetWindowSurface();

// False when the event pump would find nothing (checked cheaply on X11).
bool sdlEventsMayBeWaiting(SDL_Window* window);

// Wayland: buffers of our own for the window's surface. False on another
// video driver, or when the compositor offers no shared memory.
bool startOwnBuffers(SDL_Window* window);
// Lets go of them; before the window goes.
void stopOwnBuffers();
// platformShowRows into our own buffers.
void showRowsInOwnBuffers(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows);

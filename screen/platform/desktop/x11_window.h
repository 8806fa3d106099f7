#pragma once
// What SDL leaves to us on X11: asking whether a window manager offers full
// screen, holding the border with the window's size hints, the desktop's
// scale, and ending well when the X server goes away. None does anything
// on another video driver.
#include <SDL2/SDL.h>

#include <optional>

// On X11 full screen is the window manager's work; without one that offers
// it SDL would claim the switch while the window stays as it is.
bool fullScreenPossible(SDL_Window* window);

// The window is resizable only so that window managers offer a maximise
// button. Size steps wider than any screen keep a dragged border from ever
// reaching a size other than width x height; lifted for full screen, where a
// window manager would round the screen's size down by them.
void keepBorderFromResizing(SDL_Window* window, bool keep, int width, int height);

// The desktop's whole-number scale as X toolkits take it: GDK_SCALE when set,
// else the Xft.dpi resource the server holds now divided by 96 and rounded
// (no resource, or 0, counts as 96); at least 1. 0 off X11.
int x11DesktopScale(SDL_Window* window);

// The decorations a window manager puts round the window, in pixels: asked
// for ahead of mapping (_NET_REQUEST_FRAME_EXTENTS), waiting briefly for
// the answer. All 0 where none is known: no window manager that answers, or
// not X11.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};
FrameExtents x11FrameExtents(SDL_Window* window);

// Whether an SDL_SYSWMEVENT tells that the window manager changed the
// window's state (_NET_WM_STATE). SDL 2.26 on X11 lets its own flags lag
// behind a change the window manager made by itself.
bool x11WindowStateChanged(SDL_Window* window, const SDL_Event& event);
// Full screen as the window manager has it now (_NET_WM_STATE_FULLSCREEN);
// nothing off X11.
std::optional<bool> x11FullScreenState(SDL_Window* window);

// From now on a lost X connection (the server ended, or killed our client)
// gives the terminal back, says so in one line on standard error and ends
// the process with status 1. Xlib's own handler would exit() from the
// display thread while the layer's threads are joinable: an abort. SDL 2.26
// installs no I/O error handler of its own, so ours can go in before SDL
// connects and cover the window's whole life.
void exitWhenDisplayLost();
// Puts back the handler found; once SDL has closed the display.
void forgetDisplayLoss();

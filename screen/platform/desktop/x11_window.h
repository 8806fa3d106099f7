#pragma once
// What SDL leaves to us on X11: asking whether a window manager offers full
// screen, and holding the border with the window's size hints. Neither does
// anything on another video driver.
#include <SDL2/SDL.h>

// On X11 full screen is the window manager's work; without one that offers
// it SDL would claim the switch while the window stays as it is.
bool fullScreenPossible(SDL_Window* window);

// The window is resizable only so that window managers offer a maximise
// button. Size steps wider than any screen keep a dragged border from ever
// reaching a size other than 320 x 200; lifted for full screen, where a
// window manager would round the screen's size down by them.
void keepBorderFromResizing(SDL_Window* window, bool keep);

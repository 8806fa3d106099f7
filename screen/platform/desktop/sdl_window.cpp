// The SDL2 window: opening it, its events and keys, full screen and back.
// It runs on the display thread, like every SDL call of the program but the
// beeper's.
#include <strings.h>

#include <string>

#include "screen/key_codes.h"
#include "screen/platform.h"
#include "screen/platform/desktop/sdl_beep.h"
#include "screen/platform/desktop/sdl_window.h"
#include "screen/platform/desktop/x11_window.h"

SdlWindow sdlWindow;

namespace {

bool showsNothing(const char* driver) {
  return strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "evdev") == 0;
}

// Unless the user names drivers, try only those that can show a window here:
// SDL would fall back to an invisible one, and an unconnectable Wayland prints.
void chooseVideoDrivers() {
  if (SDL_getenv("SDL_VIDEODRIVER")) return;
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (showsNothing(driver)) continue;
    if (strcasecmp(driver, "wayland") == 0 && !SDL_getenv("WAYLAND_DISPLAY")) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, list.empty() ? "none" : list.c_str());
}

// A driver that shows nothing counts as a window only when asked for by name.
bool driverShowsSomething() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  if (!showsNothing(driver)) return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!asked) return false;
  std::string list = asked;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return true;
    start = end + 1;
  }
  return false;
}

void switchFullScreen() {
  bool toFullScreen = !sdlWindow.fullScreen;
  if (toFullScreen && !fullScreenPossible(sdlWindow.window)) return;
  if (SDL_GetWindowFlags(sdlWindow.window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(sdlWindow.window);
  if (toFullScreen) keepBorderFromResizing(sdlWindow.window, false);
  if (SDL_SetWindowFullscreen(sdlWindow.window, toFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_SetWindowFullscreen(sdlWindow.window, sdlWindow.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (toFullScreen) keepBorderFromResizing(sdlWindow.window, true);
    return;
  }
  sdlWindow.fullScreen = toFullScreen;
  if (!toFullScreen) {
    SDL_SetWindowSize(sdlWindow.window, screenWidth, screenHeight);
    keepBorderFromResizing(sdlWindow.window, true);
  }
  sdlWindow.repaintAll = true;
}

void handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      pushKey(closeKey);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      // The maximise button asks for full screen; the window itself never grows.
      if (!sdlWindow.fullScreen) {
        SDL_RestoreWindow(sdlWindow.window);
        switchFullScreen();
      }
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      // A window manager that ignores the size steps lets the border drag: it springs back.
      if (!sdlWindow.fullScreen && (event.data1 != screenWidth || event.data2 != screenHeight)) {
        SDL_SetWindowSize(sdlWindow.window, screenWidth, screenHeight);
      }
      sdlWindow.repaintAll = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      sdlWindow.repaintAll = true;
      break;
    default:
      break;
  }
}

void pushEntries(const KeyEntries& entries) {
  for (int i = 0; i < entries.count; ++i) pushKey(entries.entries[i]);
}

void destroyWindow() {
  if (sdlWindow.window) SDL_DestroyWindow(sdlWindow.window);
  sdlWindow.window = nullptr;
  forgetWindowSurface();
}

// SDL's last error, kept past quitVideo: why no window opened.
std::string videoFailure;

// SDL keeps an error text for each thread it did not start, until told to
// let go: the display thread is one of ours. With audio up, or the beeper
// inside SDL, SDL_Quit could wait for ever on a stalled server: video alone
// goes then.
void quitVideo() {
  videoFailure = std::string("SDL: ") + SDL_GetError();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (beeperLetsSdlQuit()) SDL_Quit();
  SDL_TLSCleanup();
  forgetDisplayLoss();
}

}  // namespace

bool platformOpenWindow(std::string_view title) {
  sdlWindow = SdlWindow{};
  exitWhenDisplayLost();
  // The close button becomes a key, and Ctrl+C or SIGTERM end the program
  // as in any terminal program; SDL would turn either into a quit event.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The screen saver is switched off for the window's lifetime below, not for SDL's.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface on plain X11 (XShm): only the changed rows are
  // converted and put, where a renderer would copy and present the whole
  // window, and OpenGL on llvmpipe (Xvfb, no GPU) would miss the 10 ms period.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  chooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !driverShowsSomething()) {
    quitVideo();
    return false;
  }
  std::string name(title);
  sdlWindow.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth,
                                   screenHeight, SDL_WINDOW_RESIZABLE);
  if (!sdlWindow.window) {
    sdlWindow.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth,
                                     screenHeight, SDL_WINDOW_FULLSCREEN_DESKTOP);
    sdlWindow.fullScreen = sdlWindow.window != nullptr;
  }
  if (sdlWindow.window) {
    SDL_SetWindowMinimumSize(sdlWindow.window, screenWidth, screenHeight);
    if (!sdlWindow.fullScreen) keepBorderFromResizing(sdlWindow.window, true);
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow.window);
    // 8-bit surfaces have a palette of their own; the X servers we meet are deeper.
    if (!surface || surface->format->BytesPerPixel < 2) destroyWindow();
  }
  if (!sdlWindow.window) {
    quitVideo();
    return false;
  }
  sdlWindow.screenSaverWasOn = SDL_IsScreenSaverEnabled();
  SDL_DisableScreenSaver();
  SDL_RaiseWindow(sdlWindow.window);
  SDL_SetWindowInputFocus(sdlWindow.window);
  openBeeper();
  return true;
}

std::string_view platformWindowFailure() { return videoFailure; }

void platformCloseWindow() {
  shutBeeper();
  if (sdlWindow.screenSaverWasOn) SDL_EnableScreenSaver();
  destroyWindow();
  quitVideo();
  sdlWindow = SdlWindow{};
}

void platformPumpEvents() {
  if (!sdlWindow.window) return;
  // The last pump ended with no key half translated.
  if (!sdlEventsMayBeWaiting(sdlWindow.window)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_KEYDOWN && !event.key.repeat && (event.key.keysym.mod & KMOD_ALT) &&
        (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
      switchFullScreen();
    } else if (event.type == SDL_WINDOWEVENT) {
      handleWindowEvent(event.window);
    }
    pushEntries(translateKeyEvent(sdlWindow.keys, event));
  }
  pushEntries(finishKeyEvents(sdlWindow.keys));
}


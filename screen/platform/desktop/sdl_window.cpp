// The SDL2 window: opening it, its events and keys, full screen and back.
// It runs on the display thread, like every SDL call of the program but the
// beeper's.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "screen/key_codes.h"
#include "screen/layer.h"
#include "screen/options.h"
#include "screen/picture_layout.h"
#include "screen/platform.h"
#include "screen/platform/desktop/sdl_beep.h"
#include "screen/platform/desktop/sdl_window.h"
#include "screen/platform/desktop/write_all.h"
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

// Screen pixels per unit of SDL's window sizes: the output's scale on
// Wayland (the window allows high density); 1 on X11, which counts pixels.
int pixelDensity() {
  int points = 0, pixels = 0, height = 0;
  SDL_GetWindowSize(sdlWindow.window, &points, &height);
  SDL_GetWindowSizeInPixels(sdlWindow.window, &pixels, &height);
  return points > 0 ? std::max(1, pixels / points) : 1;
}

// The desktop's whole-number scale: X11's resources, or Wayland's output scale.
int desktopScale() {
  int x11 = x11DesktopScale(sdlWindow.window);
  return x11 > 0 ? x11 : pixelDensity();
}

struct WindowSize {
  int width, height;
  bool operator==(const WindowSize&) const = default;
};

// The windowed size in SDL's units: the picture at sdlWindow.scale, in whole units.
WindowSize windowedSize() {
  int density = pixelDensity();
  PictureSize picture = scaledPictureSize(sdlWindow.scale, layerOptions.aspect);
  return {(picture.width + density - 1) / density, (picture.height + density - 1) / density};
}

// The scale asked for (--scale, else the desktop's), lowered where the
// window and its decorations would not fit the area the window manager
// leaves on the window's display (on Wayland, the output); one line on
// standard error says so.
int fittingScale() {
  int wanted = layerOptions.scale ? layerOptions.scale : desktopScale();
  int display = std::max(0, SDL_GetWindowDisplayIndex(sdlWindow.window));
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return wanted;
  FrameExtents frame = x11FrameExtents(sdlWindow.window);
  // A window of n units holds up to n * density pixels.
  int density = pixelDensity();
  int scale = largestScaleWithin(wanted, (usable.w - frame.left - frame.right) * density,
                                 (usable.h - frame.top - frame.bottom) * density, layerOptions.aspect);
  if (scale < wanted) {
    std::string line = scaleLoweredNotice("the desktop's scale", wanted, usable.w * density, usable.h * density, scale);
    writeAll(STDERR_FILENO, line.data(), line.size());
  }
  return scale;
}

void holdBorder(bool keep) {
  WindowSize size = windowedSize();
  keepBorderFromResizing(sdlWindow.window, keep, size.width, size.height);
}

// The pointer shows over the window, not over the full-screen picture; back
// in a window, the window takes the picture's size and holds its border again.
void setFullScreen(bool on) {
  sdlWindow.fullScreen = on;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  sdlWindow.repaintAll = true;
  if (on) return;
  WindowSize size = windowedSize();
  SDL_SetWindowSize(sdlWindow.window, size.width, size.height);
  holdBorder(true);
}

void switchFullScreen() {
  bool toFullScreen = !sdlWindow.fullScreen;
  if (toFullScreen && !fullScreenPossible(sdlWindow.window)) return;
  if (SDL_GetWindowFlags(sdlWindow.window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(sdlWindow.window);
  if (toFullScreen) holdBorder(false);
  // A click on the title bar gives the keyboard to the decoration's surface,
  // and weston takes it from there to nobody when full screen hides that
  // surface. Decorations made anew leave it with the window.
  if (toFullScreen && sdlWindow.wayland) {
    SDL_SetWindowBordered(sdlWindow.window, SDL_FALSE);
    SDL_SetWindowBordered(sdlWindow.window, SDL_TRUE);
  }
  if (SDL_SetWindowFullscreen(sdlWindow.window, toFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_SetWindowFullscreen(sdlWindow.window, sdlWindow.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (toFullScreen) holdBorder(true);
    return;
  }
  setFullScreen(toFullScreen);
}

// The window manager went into full screen or out of it by itself (its own
// shortcut, wmctrl, a compositor's policy): Alt+Enter, the maximise button
// and the border then start from there. On X11 SDL is told as well, or a
// restore from minimised would bring its old state back.
void followWindowManager(bool x11StateChanged) {
  bool managed = false;
  if (sdlWindow.x11) {
    if (!x11StateChanged) return;
    std::optional<bool> state = x11FullScreenState(sdlWindow.window);
    if (!state) return;
    managed = *state;
  } else {
    managed = (SDL_GetWindowFlags(sdlWindow.window) & SDL_WINDOW_FULLSCREEN) != 0;
  }
  // Unchanged, it may be a request of ours not yet carried out.
  if (managed == sdlWindow.managerFullScreen) return;
  sdlWindow.managerFullScreen = managed;
  if (managed == sdlWindow.fullScreen) return;
  if (managed) holdBorder(false);
  SDL_SetWindowFullscreen(sdlWindow.window, managed ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  setFullScreen(managed);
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
    case SDL_WINDOWEVENT_RESIZED: {
      // A window manager that ignores the size steps lets the border drag: it springs back.
      WindowSize size = windowedSize();
      if (!sdlWindow.fullScreen && !(WindowSize{event.data1, event.data2} == size)) {
        SDL_SetWindowSize(sdlWindow.window, size.width, size.height);
      }
      sdlWindow.repaintAll = true;
      break;
    }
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
  stopOwnBuffers();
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
  chooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !driverShowsSomething()) {
    quitVideo();
    return false;
  }
  sdlWindow.wayland = strcasecmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
  sdlWindow.x11 = strcasecmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  // The window surface on plain X11 (XShm): only the changed rows are
  // converted and put, where a renderer would copy and present the whole
  // window, and OpenGL on llvmpipe (Xvfb, no GPU) would miss the 10 ms period.
  // Elsewhere the hint would leave no window surface at all.
  if (sdlWindow.x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The window manager's changes of the window's state, as X events.
  if (sdlWindow.x11) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  std::string name(title);
  // Hidden until it has its size: the desktop's scale is known only once a window exists.
  sdlWindow.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth,
                                      screenHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (sdlWindow.window) {
    sdlWindow.scale = fittingScale();
    WindowSize size = windowedSize();
    if (!(size == WindowSize{screenWidth, screenHeight})) {
      SDL_SetWindowSize(sdlWindow.window, size.width, size.height);
      SDL_SetWindowPosition(sdlWindow.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_SetWindowMinimumSize(sdlWindow.window, size.width, size.height);
    holdBorder(true);
  } else {
    sdlWindow.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth,
                                        screenHeight, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI);
    if (sdlWindow.window) {
      sdlWindow.scale = fittingScale();
      setFullScreen(true);
      sdlWindow.managerFullScreen = true;
    }
  }
  if (sdlWindow.window) {
    sdlWindow.ownBuffers = startOwnBuffers(sdlWindow.window);
    SDL_Surface* surface = sdlWindow.ownBuffers ? nullptr : SDL_GetWindowSurface(sdlWindow.window);
    // 8-bit surfaces have a palette of their own; the X servers we meet are deeper.
    if (!sdlWindow.ownBuffers && (!surface || surface->format->BytesPerPixel < 2)) destroyWindow();
  }
  if (!sdlWindow.window) {
    quitVideo();
    return false;
  }
  SDL_ShowWindow(sdlWindow.window);
  sdlWindow.screenSaverWasOn = SDL_IsScreenSaverEnabled();
  SDL_DisableScreenSaver();
  SDL_RaiseWindow(sdlWindow.window);
  SDL_SetWindowInputFocus(sdlWindow.window);
  openBeeper();
  if (layerOptions.fullScreen && !sdlWindow.fullScreen) switchFullScreen();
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
  bool stateChanged = false;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_SYSWMEVENT) {
      stateChanged = x11WindowStateChanged(sdlWindow.window, event) || stateChanged;
      continue;
    }
    if (event.type == SDL_KEYDOWN && !event.key.repeat && (event.key.keysym.mod & KMOD_ALT) &&
        (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
      switchFullScreen();
    } else if (event.type == SDL_WINDOWEVENT) {
      handleWindowEvent(event.window);
    }
    pushEntries(translateKeyEvent(sdlWindow.keys, event));
  }
  pushEntries(finishKeyEvents(sdlWindow.keys));
  followWindowManager(stateChanged);
}


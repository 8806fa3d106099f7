// The SDL2 window. Every SDL call of the program lives here and runs on the
// display thread; only platformBeep is called from the game's thread, and it
// merely leaves a request for that thread.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <strings.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "screen/key_codes.h"
#include "screen/platform.h"
#include "screen/platform/desktop/sdl_keys.h"

namespace {

struct WindowState {
  SDL_Window* window = nullptr;
  // The surface the last picture went into; a new one must be painted whole.
  SDL_Surface* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  // The palette as the surface's pixel values, and the palette they came from.
  std::array<std::uint32_t, 256> colors{};
  Palette mappedPalette{};
  bool colorsMapped = false;
  // One screen row, scaled, before it goes into the surface.
  std::vector<std::uint32_t> line;
  bool fullScreen = false;
  // The whole picture goes out again at the next refresh.
  bool repaintAll = true;
  bool screenSaverWasOn = true;
  KeyTranslation keys;
  bool audioTried = false;
  SDL_AudioDeviceID audio = 0;
  int audioRate = 0;
};

// Owned by the display thread.
WindowState window;
std::atomic<bool> beepRequested{false};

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

#if defined(SDL_VIDEO_DRIVER_X11)
// The values of a 32-bit property (atoms, windows), empty when it is not set.
std::vector<unsigned long> propertyValues(Display* display, ::Window target, const char* name, Atom type) {
  Atom actualType;
  int format;
  unsigned long count, remaining;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, target, XInternAtom(display, name, False), 0, 65536, False, type, &actualType,
                         &format, &count, &remaining, &data) == Success &&
      data && format == 32) {
    auto items = reinterpret_cast<unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

// A window manager leaves its properties on the root window when it ends;
// its check window, a child of the root that names itself, goes with it.
bool windowManagerRunning(Display* display) {
  ::Window root = DefaultRootWindow(display);
  auto check = propertyValues(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1) return false;
  ::Window rootOut, parent, *children = nullptr;
  unsigned int count = 0;
  bool alive = false;
  if (XQueryTree(display, root, &rootOut, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) alive = alive || children[i] == check[0];
    if (children) XFree(children);
  }
  return alive && propertyValues(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
}
#endif

// On X11 full screen is the window manager's work; without one that offers it
// SDL would claim the switch while the window stays as it is.
bool fullScreenPossible() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window.window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  if (!windowManagerRunning(display)) return false;
  auto supported = propertyValues(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM);
  Atom fullScreenState = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  for (unsigned long atom : supported) {
    if (atom == fullScreenState) return true;
  }
  return false;
#else
  return true;
#endif
}

// The window is resizable only so that window managers offer a maximise
// button. Size steps wider than any screen keep a dragged border from ever
// reaching a size other than 320 x 200; lifted for full screen, where a
// window manager would round the screen's size down by them.
void keepBorderFromResizing(bool keep) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  XGetWMNormalHints(display, info.info.x11.window, hints, &supplied);
  if (keep) {
    constexpr int step = 30000;
    hints->flags |= PBaseSize | PResizeInc;
    hints->base_width = screenWidth;
    hints->base_height = screenHeight;
    hints->width_inc = step;
    hints->height_inc = step;
  } else {
    hints->flags &= ~(PBaseSize | PResizeInc);
  }
  XSetWMNormalHints(display, info.info.x11.window, hints);
  XFree(hints);
  XFlush(display);
#else
  (void)keep;
#endif
}

void switchFullScreen() {
  bool toFullScreen = !window.fullScreen;
  if (toFullScreen && !fullScreenPossible()) return;
  if (SDL_GetWindowFlags(window.window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(window.window);
  if (toFullScreen) keepBorderFromResizing(false);
  if (SDL_SetWindowFullscreen(window.window, toFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_SetWindowFullscreen(window.window, window.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (toFullScreen) keepBorderFromResizing(true);
    return;
  }
  window.fullScreen = toFullScreen;
  if (!toFullScreen) {
    SDL_SetWindowSize(window.window, screenWidth, screenHeight);
    keepBorderFromResizing(true);
  }
  window.repaintAll = true;
}

void handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      pushKey(closeKey);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      // The maximise button asks for full screen; the window itself never grows.
      if (!window.fullScreen) {
        SDL_RestoreWindow(window.window);
        switchFullScreen();
      }
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      // A window manager that ignores the size steps lets the border drag: it springs back.
      if (!window.fullScreen && (event.data1 != screenWidth || event.data2 != screenHeight)) {
        SDL_SetWindowSize(window.window, screenWidth, screenHeight);
      }
      window.repaintAll = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      window.repaintAll = true;
      break;
    default:
      break;
  }
}

void pushEntries(const KeyEntries& entries) {
  for (int i = 0; i < entries.count; ++i) pushKey(entries.entries[i]);
}

bool openAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  window.audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (!window.audio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  window.audioRate = obtained.freq;
  SDL_PauseAudioDevice(window.audio, 0);
  return true;
}

// BEL: 1000 Hz for 250 ms, where an audio device exists.
void serveBeep() {
  if (!beepRequested.exchange(false, std::memory_order_acq_rel)) return;
  if (!window.audioTried) {
    window.audioTried = true;
    openAudio();
  }
  if (!window.audio) return;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(window.audioRate / 4));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double phase = std::fmod(static_cast<double>(i) * 1000.0 / window.audioRate, 1.0);
    samples[i] = phase < 0.5 ? 6000 : -6000;
  }
  SDL_ClearQueuedAudio(window.audio);
  SDL_QueueAudio(window.audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
}

void destroyWindow() {
  if (window.window) SDL_DestroyWindow(window.window);
  window.window = nullptr;
  window.surface = nullptr;
}

// SDL keeps an error text for each thread it did not start, until told to
// let go: the display thread is one of ours.
void quitVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  SDL_TLSCleanup();
}

// Where the picture sits in the surface: the largest whole factor that
// fits (at least 1), centred.
struct Placement {
  int scale, left, top;
};

Placement placement(int width, int height) {
  int scale = std::max(1, std::min(width / screenWidth, height / screenHeight));
  return {scale, (width - screenWidth * scale) / 2, (height - screenHeight * scale) / 2};
}

void mapColors(const SDL_PixelFormat* format, const Palette& palette) {
  if (window.colorsMapped && palette == window.mappedPalette) return;
  for (int i = 0; i < 256; ++i) window.colors[i] = SDL_MapRGB(format, palette[i].red, palette[i].green, palette[i].blue);
  window.mappedPalette = palette;
  window.colorsMapped = true;
}

// Converts screen row y into the surface, each pixel scale x scale, clipped
// to the surface. 32-bit rows are converted in place and copied down.
void convertRow(SDL_Surface* surface, const Placement& at, const std::uint8_t* source, int y) {
  int scale = at.scale;
  int firstColumn = std::max(0, -at.left);
  int lastColumn = std::min(screenWidth * scale, surface->w - at.left);
  int firstRow = std::max(0, at.top + y * scale);
  int endRow = std::min(surface->h, at.top + (y + 1) * scale);
  if (firstColumn >= lastColumn || firstRow >= endRow) return;
  int bytes = surface->format->BytesPerPixel;
  auto rowStart = [&](int targetY) {
    return static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(targetY) * surface->pitch +
           static_cast<std::ptrdiff_t>(at.left + firstColumn) * bytes;
  };
  bool inPlace = bytes == 4 && firstColumn == 0 && lastColumn == screenWidth * scale;
  std::uint32_t* line;
  if (inPlace) {
    line = reinterpret_cast<std::uint32_t*>(rowStart(firstRow));
  } else {
    window.line.resize(static_cast<std::size_t>(screenWidth * scale));
    line = window.line.data();
  }
  if (scale == 1) {
    for (int x = 0; x < screenWidth; ++x) line[x] = window.colors[source[x]];
  } else {
    for (int x = 0; x < screenWidth; ++x) std::fill_n(line + x * scale, scale, window.colors[source[x]]);
  }
  std::size_t width = static_cast<std::size_t>(lastColumn - firstColumn);
  for (int targetY = firstRow; targetY < endRow; ++targetY) {
    std::uint8_t* target = rowStart(targetY);
    if (inPlace) {
      if (targetY != firstRow) std::memcpy(target, line, width * 4);
    } else if (bytes == 4) {
      std::memcpy(target, line + firstColumn, width * 4);
    } else {
      // Deeper than 8 bits but not 32: the value's bytes, in memory order.
      for (int x = firstColumn; x < lastColumn; ++x, target += bytes) {
        const auto* value = reinterpret_cast<const std::uint8_t*>(line + x);
        std::memcpy(target, SDL_BYTEORDER == SDL_BIG_ENDIAN ? value + 4 - bytes : value, static_cast<std::size_t>(bytes));
      }
    }
  }
}

}  // namespace

bool platformOpenWindow(std::string_view title) {
  window = WindowState{};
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
  window.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth,
                                   screenHeight, SDL_WINDOW_RESIZABLE);
  if (!window.window) {
    window.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth,
                                     screenHeight, SDL_WINDOW_FULLSCREEN_DESKTOP);
    window.fullScreen = window.window != nullptr;
  }
  if (window.window) {
    SDL_SetWindowMinimumSize(window.window, screenWidth, screenHeight);
    if (!window.fullScreen) keepBorderFromResizing(true);
    SDL_Surface* surface = SDL_GetWindowSurface(window.window);
    // 8-bit surfaces have a palette of their own; the X servers we meet are deeper.
    if (!surface || surface->format->BytesPerPixel < 2) destroyWindow();
  }
  if (!window.window) {
    quitVideo();
    return false;
  }
  window.screenSaverWasOn = SDL_IsScreenSaverEnabled();
  SDL_DisableScreenSaver();
  SDL_RaiseWindow(window.window);
  SDL_SetWindowInputFocus(window.window);
  return true;
}

void platformCloseWindow() {
  if (window.audio) {
    SDL_CloseAudioDevice(window.audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (window.screenSaverWasOn) SDL_EnableScreenSaver();
  destroyWindow();
  quitVideo();
  window = WindowState{};
}

void platformShowRows(const FrameBuffer& frame, const Palette& palette, const RowFlags& changedRows) {
  if (!window.window) return;
  bool any = window.repaintAll;
  for (int y = 0; y < screenHeight && !any; ++y) any = changedRows[y];
  if (!any) return;
  // A size change invalidates the surface; SDL makes a new one here.
  SDL_Surface* surface = SDL_GetWindowSurface(window.window);
  if (!surface) return;
  if (surface != window.surface || surface->w != window.surfaceWidth || surface->h != window.surfaceHeight) {
    window.surface = surface;
    window.surfaceWidth = surface->w;
    window.surfaceHeight = surface->h;
    window.colorsMapped = false;
    window.repaintAll = true;
  }
  mapColors(surface->format, palette);
  Placement at = placement(surface->w, surface->h);
  bool all = window.repaintAll;
  if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  std::array<SDL_Rect, screenHeight / 2 + 1> spans;
  int spanCount = 0;
  for (int y = 0; y < screenHeight; ++y) {
    if (!all && !changedRows[y]) continue;
    convertRow(surface, at, &frame[static_cast<std::size_t>(y) * screenWidth], y);
    if (spanCount > 0 && spans[spanCount - 1].y + spans[spanCount - 1].h == at.top + y * at.scale) {
      spans[spanCount - 1].h += at.scale;
    } else {
      spans[spanCount++] = SDL_Rect{at.left, at.top + y * at.scale, screenWidth * at.scale, at.scale};
    }
  }
  if (all) {
    SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_UpdateWindowSurfaceRects(window.window, &whole, 1);
  } else {
    // Clipped to the surface: the picture may be larger than a window still settling.
    SDL_Rect bounds{0, 0, surface->w, surface->h};
    int kept = 0;
    for (int i = 0; i < spanCount; ++i) {
      if (SDL_IntersectRect(&spans[i], &bounds, &spans[kept])) ++kept;
    }
    if (kept > 0) SDL_UpdateWindowSurfaceRects(window.window, spans.data(), kept);
  }
  window.repaintAll = false;
}

void platformPumpEvents() {
  if (!window.window) return;
  serveBeep();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_KEYDOWN && !event.key.repeat && (event.key.keysym.mod & KMOD_ALT) &&
        (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
      switchFullScreen();
    } else if (event.type == SDL_WINDOWEVENT) {
      handleWindowEvent(event.window);
    }
    pushEntries(translateKeyEvent(window.keys, event));
  }
  pushEntries(finishKeyEvents(window.keys));
}

void platformBeep() { beepRequested.store(true, std::memory_order_release); }

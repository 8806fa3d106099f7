// The real SDL2 window under an X server: what X reports about it, what a
// screenshot shows, and keys typed with xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "screen/display.h"
#include "screen/input.h"
#include "screen/display_lock.h"
#include "screen/layer.h"
#include "screen/options.h"
#include "screen/picture_layout.h"
#include "screen/platform/desktop/x11_window.h"
#include "screen/screen_state.h"
#include "tests/wait_for.h"
#include "tests/x_window.h"

// Xlib's macros (None, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// SDL inhibits the screen saver over D-Bus, and libdbus keeps a buffer past shutdown.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace std::chrono_literals;

const char* const programPath = "/opt/games/pigment-window.test";
const char* const title = "pigment-window";

struct Size {
  int width, height;
  bool operator==(const Size&) const = default;
};

Size windowSize(Display* display, Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  return {attributes.width, attributes.height};
}

// The colour of one pixel of a window, from a screenshot of it.
Rgb pixelAt(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return {1, 2, 3};
  unsigned long pixel = XGetPixel(image, 0, 0);
  auto channel = [&](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / mask);
  };
  Rgb result{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
  XDestroyImage(image);
  return result;
}

void sendDeleteRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

// Asks the window manager to maximise, as its maximise button does.
void sendMaximiseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.data.l[0] = 1;
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 1;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
}

// Running, not merely remembered: a window manager that ended leaves its root properties behind.
bool windowManagerRunning(Display* display) {
  Window root = DefaultRootWindow(display);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  auto checkWindow = [&](Window w) {
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    Window result = None;
    if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) ==
            Success &&
        data && count == 1) {
      result = *reinterpret_cast<Window*>(data);
    }
    if (data) XFree(data);
    return result;
  };
  Window wm = checkWindow(root);
  if (wm == None) return false;
  Window rootOut, parent, *children = nullptr;
  unsigned int count = 0;
  bool alive = false;
  if (XQueryTree(display, root, &rootOut, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) alive = alive || children[i] == wm;
    if (children) XFree(children);
  }
  return alive && checkWindow(wm) == wm;
}

void xdotool(const std::string& arguments) {
  std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The next key entry, waited for.
KeyString nextKey() {
  KeyString key;
  waitFor([&] { return !(key = readKey()).empty(); });
  return key;
}

const KeyString upKey{'\0', 72};
const KeyString f1Key{'\0', 59};
const KeyString closeKeyString{'\0', 107};

constexpr int probeIndex = 200;
const Rgb probeColor{64, 129, 255};  // 6-bit (16, 32, 63)

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY unset)";
    XInitThreads();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    startUpLayer(1, argv);
    resetKeyBuffer();
    setScreenMode(13);
    ASSERT_NE(graphicsScreen, nullptr) << "the window did not open";
    window = waitForMappedWindow(display, title);
    ASSERT_NE(window, None) << "no mapped window titled " << title;
  }

  void TearDown() override {
    if (graphicsScreen) setScreenMode(0);
    if (display) {
      EXPECT_TRUE(waitFor([&] { return findWindow(display, DefaultRootWindow(display), title) == None; }))
          << "the window outlived setScreenMode(0)";
      XCloseDisplay(display);
    }
  }

  // A block of the probe colour at x 100..139, y 50..59 on black.
  void drawProbe() {
    setPaletteEntry(probeIndex, 0x3F2010);
    DisplayGuard guard(displayLock);
    for (int y = 50; y < 60; ++y) {
      for (int x = 100; x < 140; ++x) graphicsScreen->frame[y * screenWidth + x] = probeIndex;
    }
    markRowsChanged(50, 59);
  }

  // Waits until the window shows screen pixel (x, y) in the colour, at the given scale and offset.
  bool shows(Window target, int x, int y, Rgb color, int scale = 1, int left = 0, int top = 0) {
    return waitFor([&] { return pixelAt(display, target, left + x * scale, top + y * scale) == color; });
  }

  Display* display = nullptr;
  Window window = None;
};

TEST_F(SdlWindow, OpensShowsThePaletteAndTakesKeysAndCloseRequests) {
  EXPECT_EQ(windowSize(display, window), (Size{320, 200}));
  EXPECT_EQ(windowName(display, window), title);
  XSizeHints hints;
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 320);
  EXPECT_EQ(hints.min_height, 200);
  // Resizable for the maximise button, yet no border drag reaches another size.
  ASSERT_TRUE(hints.flags & PResizeInc);
  EXPECT_EQ(hints.base_width, 320);
  EXPECT_EQ(hints.base_height, 200);
  EXPECT_GT(hints.width_inc, windowSize(display, DefaultRootWindow(display)).width);
  EXPECT_GT(hints.height_inc, windowSize(display, DefaultRootWindow(display)).height);

  drawProbe();
  EXPECT_TRUE(shows(window, 100, 50, probeColor));
  EXPECT_TRUE(shows(window, 139, 59, probeColor));
  EXPECT_EQ(pixelAt(display, window, 99, 50), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixelAt(display, window, 100, 60), (Rgb{0, 0, 0}));

  // A palette change recolours pixels already drawn.
  setPaletteEntry(probeIndex, 0x00003F);
  EXPECT_TRUE(shows(window, 120, 55, (Rgb{255, 0, 0})));

  xdotool("key a shift+b Up F1 Escape alt+x F10 Shift_L ctrl+c");
  EXPECT_EQ(nextKey(), "a");
  EXPECT_EQ(nextKey(), "B");
  EXPECT_EQ(nextKey(), upKey);
  EXPECT_EQ(nextKey(), f1Key);
  EXPECT_EQ(nextKey(), "\x1b");
  EXPECT_EQ(nextKey(), "\x03");  // Alt+x, F10 and Shift added nothing in between

  sendDeleteRequest(display, window);
  EXPECT_EQ(nextKey(), closeKeyString);
  EXPECT_TRUE(isViewable(display, window));
  EXPECT_NE(graphicsScreen, nullptr);
  EXPECT_EQ(readKey(), "");
}

// With --power-save readKey rests on an empty buffer until the display
// thread pushes a key: none is lost or reordered.
TEST_F(SdlWindow, PowerSaveTakesEveryKeyTypedWhileReadKeyRests) {
  layerOptions.powerSave = true;
  xdotool("key a b Up Escape z");
  EXPECT_EQ(nextKey(), "a");
  EXPECT_EQ(nextKey(), "b");
  EXPECT_EQ(nextKey(), upKey);
  EXPECT_EQ(nextKey(), "\x1b");
  EXPECT_EQ(nextKey(), "z");
  EXPECT_EQ(readKey(), "");
  layerOptions.powerSave = false;
}

TEST_F(SdlWindow, BorderDragsSpringBack) {
  XResizeWindow(display, window, 400, 300);
  XSync(display, False);
  xdotool("key z");
  EXPECT_EQ(nextKey(), "z");
  EXPECT_TRUE(waitFor([&] { return windowSize(display, window) == Size{320, 200}; }))
      << windowSize(display, window).width << "x" << windowSize(display, window).height;
}

// Without a window manager X11 offers no full screen: the window stays as it is.
TEST_F(SdlWindow, WithoutWindowManagerAltEnterKeepsTheWindow) {
  if (windowManagerRunning(display)) GTEST_SKIP() << "a window manager is running";
  drawProbe();
  ASSERT_TRUE(shows(window, 100, 50, probeColor));
  xdotool("key alt+Return z");
  EXPECT_EQ(nextKey(), "z");  // Alt+Enter itself added nothing
  EXPECT_EQ(windowSize(display, window), (Size{320, 200}));
  EXPECT_TRUE(shows(window, 100, 50, probeColor));
  EXPECT_EQ(pixelAt(display, window, 0, 0), (Rgb{0, 0, 0}));
}

// Full screen is the window manager's work on X11: run under one (openbox).
TEST_F(SdlWindow, FullScreenScalesByWholeFactorsAndComesBack) {
  if (!windowManagerRunning(display)) GTEST_SKIP() << "full screen needs a window manager";
  drawProbe();
  ASSERT_TRUE(shows(window, 100, 50, probeColor));
  Window root = DefaultRootWindow(display);
  Size screen = windowSize(display, root);
  int scale = std::min(screen.width / 320, screen.height / 200);
  int left = (screen.width - 320 * scale) / 2;
  int top = (screen.height - 200 * scale) / 2;

  auto expectFullScreen = [&] {
    ASSERT_TRUE(waitFor([&] { return windowSize(display, window) == screen; }));
    EXPECT_TRUE(shows(root, 100, 50, probeColor, scale, left, top));
    EXPECT_EQ(pixelAt(display, root, left + 100 * scale + scale - 1, top + 50 * scale + scale - 1), probeColor);
    EXPECT_EQ(pixelAt(display, root, left + 100 * scale - 1, top + 50 * scale), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(display, root, left + 140 * scale, top + 59 * scale), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(display, root, left + 139 * scale + scale - 1, top + 59 * scale + scale - 1), probeColor);
  };
  auto expectWindowed = [&] {
    ASSERT_TRUE(waitFor([&] { return windowSize(display, window) == Size{320, 200}; }));
    EXPECT_TRUE(shows(window, 100, 50, probeColor));
    EXPECT_TRUE(shows(window, 139, 59, probeColor));
  };

  xdotool("key alt+Return");
  expectFullScreen();
  xdotool("key alt+Return");
  expectWindowed();

  sendMaximiseRequest(display, window);
  expectFullScreen();
  xdotool("key alt+Return");
  expectWindowed();
  EXPECT_EQ(readKey(), "");
  // The size steps that hold the border are lifted for full screen only.
  XSizeHints hints;
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PResizeInc);
  EXPECT_GT(hints.width_inc, screen.width);
}

// The root window's resources, as xrdb leaves them; null deletes them.
void setResources(Display* display, const char* resources) {
  Window root = DefaultRootWindow(display);
  Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
  if (resources) {
    XChangeProperty(display, root, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), static_cast<int>(std::strlen(resources)));
  } else {
    XDeleteProperty(display, root, property);
  }
  XSync(display, False);
}

std::optional<std::string> resourcesOf(Display* display) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = nullptr;
  std::optional<std::string> text;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), 0,
                         1 << 20, False, XA_STRING, &type, &format, &count, &remaining, &data) == Success && data) {
    text = std::string(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return text;
}

struct ScaleCase {
  const char* resources;  // the root window's RESOURCE_MANAGER, null for none
  const char* gdkScale;   // GDK_SCALE, null for unset
  int option;             // --scale, 0 for none
  int expected;
  PixelAspect aspect = PixelAspect::square;  // --aspect
};

// A connection of the test's own, through which it sets the desktop's scale
// settings; they are put back as they were found when it closes.
class DesktopScaleSettings {
 public:
  DesktopScaleSettings() : display_(XOpenDisplay(nullptr)) {
    if (display_) resources_ = resourcesOf(display_);
    if (const char* found = std::getenv("GDK_SCALE")) gdkScale_ = found;
  }
  ~DesktopScaleSettings() {
    if (!display_) return;
    set(resources_ ? resources_->c_str() : nullptr, gdkScale_ ? gdkScale_->c_str() : nullptr);
    XCloseDisplay(display_);
  }
  DesktopScaleSettings(const DesktopScaleSettings&) = delete;
  DesktopScaleSettings& operator=(const DesktopScaleSettings&) = delete;

  void set(const char* resources, const char* gdkScale) {
    setResources(display_, resources);
    if (gdkScale) {
      setenv("GDK_SCALE", gdkScale, 1);
    } else {
      unsetenv("GDK_SCALE");
    }
  }

  Display* display() const { return display_; }

 private:
  Display* display_;
  std::optional<std::string> resources_;
  std::optional<std::string> gdkScale_;
};

// Xft.dpi / 96 rounded, or GDK_SCALE, or --scale over both: the client area
// is 320 x 200 times it (320 x 240 at 4:3), held by the size hints, centred,
// and every pixel of the picture a block that size across and as tall as
// the row pattern has it.
TEST(SdlWindowScale, FollowsTheDesktopUnlessAsked) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY unset)";
  XInitThreads();
  DesktopScaleSettings settings;
  Display* display = settings.display();
  ASSERT_NE(display, nullptr);
  char* argv[] = {const_cast<char*>(programPath), nullptr};
  startUpLayer(1, argv);
  Window root = DefaultRootWindow(display);
  Size screen = windowSize(display, root);
  bool managed = windowManagerRunning(display);

  const ScaleCase cases[] = {
      {nullptr, nullptr, 0, 1},
      {"Xft.dpi:\t0\n", nullptr, 0, 1},
      {"Xft.dpi:\t120\n", nullptr, 0, 1},
      {"Xft.dpi:\t144\n", nullptr, 0, 2},
      {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", nullptr, 0, 2},
      {"Xft.dpi:\t288\n", nullptr, 0, 3},
      {"Xft.dpi:\t192\n", "3", 0, 3},
      {nullptr, "not a number", 0, 1},
      {"Xft.dpi:\t192\n", nullptr, 1, 1},
      {nullptr, "2", 3, 3},
      {nullptr, nullptr, 1, 1, PixelAspect::fourByThree},
      {nullptr, nullptr, 2, 2, PixelAspect::fourByThree},
      {"Xft.dpi:\t288\n", nullptr, 0, 3, PixelAspect::fourByThree},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(std::string("resources ") + (c.resources ? c.resources : "none") + ", GDK_SCALE " +
                 (c.gdkScale ? c.gdkScale : "unset") + ", --scale " + std::to_string(c.option) +
                 (c.aspect == PixelAspect::square ? "" : ", --aspect 4:3"));
    settings.set(c.resources, c.gdkScale);
    layerOptions.scale = c.option;
    layerOptions.aspect = c.aspect;
    setScreenMode(13);
    ASSERT_NE(graphicsScreen, nullptr) << "the window did not open";
    Window window = waitForMappedWindow(display, title);
    ASSERT_NE(window, None) << "no mapped window titled " << title;
    int scale = c.expected;
    Size size{320 * scale, scaledPictureSize(scale, c.aspect).height};
    auto row = [&](int y) { return firstScreenRow(y, scale, c.aspect); };
    EXPECT_TRUE(waitFor([&] { return windowSize(display, window) == size; }))
        << windowSize(display, window).width << "x" << windowSize(display, window).height;
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
    EXPECT_EQ((Size{hints.min_width, hints.min_height}), size);
    EXPECT_EQ((Size{hints.base_width, hints.base_height}), size);
    EXPECT_GT(hints.width_inc, screen.width);
    if (!managed) {
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
      EXPECT_EQ((Size{x, y}), (Size{(screen.width - size.width) / 2, (screen.height - size.height) / 2}));
    }

    setPaletteEntry(probeIndex, 0x3F2010);
    {
      DisplayGuard guard(displayLock);
      for (int y = 50; y < 60; ++y) {
        for (int x = 100; x < 140; ++x) graphicsScreen->frame[y * screenWidth + x] = probeIndex;
      }
      markRowsChanged(50, 59);
    }
    EXPECT_TRUE(waitFor([&] { return pixelAt(display, window, 100 * scale, row(50)) == probeColor; }));
    EXPECT_EQ(pixelAt(display, window, 140 * scale - 1, row(60) - 1), probeColor);
    EXPECT_EQ(pixelAt(display, window, 100 * scale - 1, row(50)), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(display, window, 100 * scale, row(60)), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(display, window, 100 * scale, row(50) - 1), (Rgb{0, 0, 0}));

    // A border dragged anyway springs back to the scaled size.
    XResizeWindow(display, window, static_cast<unsigned>(size.width + 80), static_cast<unsigned>(size.height + 60));
    XSync(display, False);
    EXPECT_TRUE(waitFor([&] { return windowSize(display, window) == size; }));

    setScreenMode(0);
    EXPECT_TRUE(waitFor([&] { return findWindow(display, root, title) == None; }));
  }

  layerOptions.scale = 0;
  layerOptions.aspect = PixelAspect::square;
}

// The desktop's own numbers, read from a real X server: too large for any
// type they pass through, they still give the largest scale, never a
// wrapped one; what is no whole number above 0 leaves GDK_SCALE unset.
TEST(SdlWindowScale, DesktopNumbersPastTheLargestScaleGiveIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY unset)";
  DesktopScaleSettings settings;
  ASSERT_NE(settings.display(), nullptr);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("scale", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();

  const ScaleCase cases[] = {
      {"Xft.dpi:\t1536\n", nullptr, 0, 16},
      {"Xft.dpi:\t1e18\n", nullptr, 0, 16},
      {"Xft.dpi:\t1e21\n", nullptr, 0, 16},
      {"Xft.dpi:\t1e400\n", nullptr, 0, 16},
      {"Xft.dpi:\tnan\n", nullptr, 0, 1},
      {"Xft.dpi:\t-1e21\n", nullptr, 0, 1},
      {nullptr, "16", 0, 16},
      {nullptr, "17", 0, 16},
      {nullptr, "4294967298", 0, 16},
      {nullptr, "99999999999999999999999", 0, 16},
      {"Xft.dpi:\t288\n", "-4294967294", 0, 3},
      {"Xft.dpi:\t288\n", "0", 0, 3},
  };
  for (const ScaleCase& c : cases) {
    settings.set(c.resources, c.gdkScale);
    EXPECT_EQ(x11DesktopScale(window), c.expected)
        << "resources " << (c.resources ? c.resources : "none") << ", GDK_SCALE " << (c.gdkScale ? c.gdkScale : "unset");
  }

  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

// The Win32 window through the layer, on the X server in DISPLAY (under
// wine): titled after the program file, 320 x 200, and refreshed while
// Windows runs a modal loop (here the window menu's) on the display thread.
// A window manager there would close wine's menu at times: scripts/test
// runs it on its bare Xvfb.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "screen/display.h"
#include "screen/layer.h"

namespace {

template <typename Condition>
bool waitFor(Condition condition) {
  for (int i = 0; i < 300; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A menu shown on the screen (menus are windows of the class #32768, some kept hidden).
bool menuShown() {
  for (HWND menu = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu;
       menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) {
    if (IsWindowVisible(menu)) return true;
  }
  return false;
}

COLORREF shownAt(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF color = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return color;
}

TEST(WindowsWindow, RefreshedWhileTheWindowMenuIsOpen) {
  char program[] = "C:\\Games\\pigment-separation.exe";
  char* argv[] = {program, nullptr};
  startUpLayer(1, argv);
  setScreenMode(13);
  HWND window = FindWindowW(L"pigment-separation", nullptr);
  ASSERT_NE(window, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"pigment-separation");
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 320);
  EXPECT_EQ(client.bottom - client.top, 200);
  ASSERT_TRUE(waitFor([&] { return shownAt(window, 300, 190) == RGB(0, 0, 0); }));

  // The menu opens for the active window only.
  ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == window; })) << "the window never became active";
  // The menu's loop runs inside the display thread's message handling.
  PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  ASSERT_TRUE(waitFor(menuShown)) << "no window menu opened";
  setPaletteEntry(0, 0x3F0000);  // blue
  EXPECT_TRUE(waitFor([&] { return shownAt(window, 300, 190) == RGB(0, 0, 255); }))
      << "no refresh while the menu is open";
  EXPECT_TRUE(menuShown()) << "the menu closed before the check";
  PostMessageW(window, WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(waitFor([] { return !menuShown(); }));
  setPaletteEntry(0, 0);
  EXPECT_TRUE(waitFor([&] { return shownAt(window, 300, 190) == RGB(0, 0, 0); }));
  setScreenMode(0);
}

}  // namespace

#pragma once
// The Win32 window's state, shared by the files of the Windows platform. The
// display thread creates the window and owns this record.
#include <windows.h>

struct Win32Window {
  HWND handle = nullptr;
  HDC dc = nullptr;
  bool fullScreen = false;
  // The whole client area goes out again at the next refresh.
  bool repaintAll = true;
  // Screen pixels per picture pixel, each way, while windowed.
  int scale = 1;
  // The window's place while full screen hides it.
  RECT windowedFrame{};
  // The display thread's own fiber, and the one that handles the window's
  // messages: Windows' move, size and menu loops run inside a message, and
  // the fiber lets the display cycle go on while they do.
  void* displayFiber = nullptr;
  void* messageFiber = nullptr;
  bool inMessageFiber = false;
};

extern Win32Window win32Window;

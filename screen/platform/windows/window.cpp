// The Win32 window: opening it on the display thread, its messages and keys,
// full screen and back, the desktop's DPI scale.
#include "screen/platform/windows/window.h"

#include <cstdio>
#include <string>

#include "screen/key_codes.h"
#include "screen/layer.h"
#include "screen/options.h"
#include "screen/picture_layout.h"
#include "screen/platform.h"
#include "screen/platform/windows/beep.h"
#include "screen/platform/windows/keys.h"
#include "screen/platform/windows/text.h"

Win32Window win32Window;

namespace {

constexpr wchar_t className[] = L"pigment-separation";
constexpr DWORD windowedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD fullScreenStyle = WS_POPUP;
constexpr UINT_PTR modalLoopTimer = 1;

std::string failure;

// Calls of Windows 10 and later, looked up so that older ones start too.
struct NewerCalls {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  using AdjustForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  GetDpiForWindowCall getDpiForWindow = nullptr;
  AdjustForDpiCall adjustWindowRectExForDpi = nullptr;
};
NewerCalls newer;

// Per-monitor aware (version 2 where there is one), once for the process:
// else Windows would stretch the picture blurred on a high-density screen.
void becomeDpiAware() {
  static bool done = false;
  if (done) return;
  done = true;
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  newer.getDpiForWindow = reinterpret_cast<NewerCalls::GetDpiForWindowCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
  newer.adjustWindowRectExForDpi = reinterpret_cast<NewerCalls::AdjustForDpiCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
  using SetContextCall = BOOL(WINAPI*)(HANDLE);
  auto setContext = reinterpret_cast<SetContextCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then _PER_MONITOR_AWARE.
  if (setContext && (setContext(reinterpret_cast<HANDLE>(-4)) || setContext(reinterpret_cast<HANDLE>(-3)))) return;
  SetProcessDPIAware();
}

UINT windowDpi() {
  if (newer.getDpiForWindow) {
    if (UINT dpi = newer.getDpiForWindow(win32Window.handle)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The outer size of a window whose client area is width x height.
SIZE outerSize(int width, int height, UINT dpi) {
  RECT rect{0, 0, width, height};
  if (newer.adjustWindowRectExForDpi) {
    newer.adjustWindowRectExForDpi(&rect, windowedStyle, FALSE, 0, dpi);
  } else {
    AdjustWindowRectEx(&rect, windowedStyle, FALSE, 0);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The outer size of a window whose client area is the picture at the scale.
SIZE windowedSize(UINT dpi) {
  PictureSize picture = scaledPictureSize(win32Window.scale, layerOptions.aspect);
  return outerSize(picture.width, picture.height, dpi);
}

MONITORINFO monitorOf(HWND handle) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

// The scale asked for (--scale, else the monitor's), lowered where the
// window and its frame would not fit the monitor's work area; one line on
// standard error says so.
int fittingScale(UINT dpi) {
  int wanted = layerOptions.scale ? layerOptions.scale : scaleOfDpi(dpi);
  RECT work = monitorOf(win32Window.handle).rcWork;
  int usableWidth = work.right - work.left, usableHeight = work.bottom - work.top;
  SIZE frame = outerSize(0, 0, dpi);
  int scale = largestScaleWithin(wanted, usableWidth - frame.cx, usableHeight - frame.cy, layerOptions.aspect);
  if (scale < wanted) {
    std::fputs(scaleLoweredNotice("the monitor's scale", wanted, usableWidth, usableHeight, scale).c_str(), stderr);
  }
  return scale;
}

// Sizes the window for the scale, centred on its monitor's work area.
void placeWindowed(UINT dpi) {
  SIZE size = windowedSize(dpi);
  RECT work = monitorOf(win32Window.handle).rcWork;
  int left = work.left + (work.right - work.left - size.cx) / 2;
  int top = work.top + (work.bottom - work.top - size.cy) / 2;
  SetWindowPos(win32Window.handle, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives the window the style and the place; false, with the style as it
// was, when Windows will not place it so.
bool reshape(DWORD style, HWND after, const RECT& place, UINT flags) {
  HWND handle = win32Window.handle;
  LONG_PTR before = GetWindowLongPtrW(handle, GWL_STYLE);
  SetWindowLongPtrW(handle, GWL_STYLE, style | WS_VISIBLE);
  if (SetWindowPos(handle, after, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   flags | SWP_FRAMECHANGED | SWP_SHOWWINDOW)) {
    return true;
  }
  SetWindowLongPtrW(handle, GWL_STYLE, before);
  SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  return false;
}

// A borderless window over the whole monitor, and back to where it was; the
// form it had when the other cannot be set up.
void switchFullScreen() {
  HWND handle = win32Window.handle;
  if (!win32Window.fullScreen) {
    if (!GetWindowRect(handle, &win32Window.windowedFrame)) return;
    if (!reshape(fullScreenStyle, HWND_TOP, monitorOf(handle).rcMonitor, 0)) return;
    win32Window.fullScreen = true;
  } else {
    if (!reshape(windowedStyle, nullptr, win32Window.windowedFrame, SWP_NOZORDER)) return;
    win32Window.fullScreen = false;
  }
  win32Window.repaintAll = true;
  InvalidateRect(handle, nullptr, FALSE);
}

// Back to the display cycle, from inside a move, size or menu loop.
void leaveModalLoop() {
  if (win32Window.inMessageFiber) SwitchToFiber(win32Window.displayFiber);
}

LRESULT systemCommand(HWND handle, WPARAM command, LPARAM lParam) {
  switch (command & 0xFFF0) {
    case SC_MAXIMIZE:
      // The maximise button (and a double click on the title) asks for full screen.
      if (!win32Window.fullScreen) switchFullScreen();
      return 0;
    case SC_KEYMENU:
      // Alt or F10 alone would take the next keys into a menu the window lacks;
      // Alt+Space still opens the window menu.
      if (lParam != ' ') return 0;
      break;
    case SC_SCREENSAVE:
    case SC_MONITORPOWER:
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle, WM_SYSCOMMAND, command, lParam);
}

LRESULT CALLBACK windowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The close button (and Close in the window menu) is a key; nothing closes.
      pushKey(closeKey);
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      pushAdded(keyMessageEntry(message, wParam, lParam, heldKeysNow()));
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_RETURN) {
        // Alt+Enter once per press, not per repeat.
        if (!(lParam & (1 << 30))) switchFullScreen();
        return 0;
      }
      // Alt+F4 adds nothing and closes nothing.
      if (wParam == VK_F4) return 0;
      break;
    case WM_SYSCOMMAND:
      return systemCommand(handle, wParam, lParam);
    case WM_SIZE:
      // Maximised some other way (Win+Up): full screen instead.
      if (wParam == SIZE_MAXIMIZED && !win32Window.fullScreen) {
        ShowWindow(handle, SW_RESTORE);
        switchFullScreen();
      }
      win32Window.repaintAll = true;
      return 0;
    case WM_DPICHANGED:
      if (!layerOptions.scale) win32Window.scale = fittingScale(HIWORD(wParam));
      if (!win32Window.fullScreen) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SIZE size = windowedSize(HIWORD(wParam));
        SetWindowPos(handle, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      win32Window.repaintAll = true;
      return 0;
    case WM_SETCURSOR:
      // No pointer over the full-screen picture; the normal arrow over the window.
      if (win32Window.fullScreen && LOWORD(lParam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      // Painting covers it all, the borders black.
      return 1;
    case WM_PAINT: {
      // The next cycle paints it all, from the picture the layer hands out.
      PAINTSTRUCT paint;
      BeginPaint(handle, &paint);
      EndPaint(handle, &paint);
      win32Window.repaintAll = true;
      return 0;
    }
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
      SetTimer(handle, modalLoopTimer, USER_TIMER_MINIMUM, nullptr);
      return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      KillTimer(handle, modalLoopTimer);
      return 0;
    case WM_TIMER:
      if (wParam == modalLoopTimer) leaveModalLoop();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle, message, wParam, lParam);
}

void handleQueuedMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void stopFibers();

void CALLBACK messageFiberMain(void*) {
  for (;;) {
    handleQueuedMessages();
    SwitchToFiber(win32Window.displayFiber);
  }
}

// The display thread as a fiber, and a fiber for the messages. Without
// fibers the messages are handled on the thread itself, and the refresh
// stops while the player drags the window.
void startFibers() {
  if (IsThreadAFiber()) return;
  win32Window.displayFiber = ConvertThreadToFiber(nullptr);
  if (!win32Window.displayFiber) return;
  win32Window.messageFiber = CreateFiber(0, messageFiberMain, nullptr);
  if (!win32Window.messageFiber) stopFibers();
}

void stopFibers() {
  if (win32Window.messageFiber) DeleteFiber(win32Window.messageFiber);
  if (win32Window.displayFiber) ConvertFiberToThread();
  win32Window.messageFiber = win32Window.displayFiber = nullptr;
}

bool registerClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // CS_OWNDC: one device context for the window's life, set up once.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool platformOpenWindow(std::string_view title) {
  win32Window = Win32Window{};
  failure.clear();
  becomeDpiAware();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerClass(instance)) {
    failure = "Windows: " + lastErrorText();
    return false;
  }
  win32Window.handle = CreateWindowExW(0, className, wideOfText(title).c_str(), windowedStyle, CW_USEDEFAULT,
                                       CW_USEDEFAULT, screenWidth, screenHeight, nullptr, nullptr, instance, nullptr);
  if (!win32Window.handle) {
    failure = "Windows: " + lastErrorText();
    return false;
  }
  win32Window.dc = GetDC(win32Window.handle);
  SetStretchBltMode(win32Window.dc, COLORONCOLOR);
  UINT dpi = windowDpi();
  win32Window.scale = fittingScale(dpi);
  placeWindowed(dpi);
  startFibers();
  ShowWindow(win32Window.handle, SW_SHOWNORMAL);
  SetForegroundWindow(win32Window.handle);
  SetFocus(win32Window.handle);
  // The screen saver and the display's power-off stay away while the window exists.
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
  letBeeperTryAgain();
  if (layerOptions.fullScreen) switchFullScreen();
  return true;
}

std::string_view platformWindowFailure() { return failure; }

void platformCloseWindow() {
  if (!win32Window.handle) return;
  SetThreadExecutionState(ES_CONTINUOUS);
  KillTimer(win32Window.handle, modalLoopTimer);
  DestroyWindow(win32Window.handle);
  stopFibers();
  win32Window = Win32Window{};
}

void platformPumpEvents() {
  if (!win32Window.handle) return;
  if (win32Window.messageFiber) {
    win32Window.inMessageFiber = true;
    SwitchToFiber(win32Window.messageFiber);
    win32Window.inMessageFiber = false;
  } else {
    handleQueuedMessages();
  }
}

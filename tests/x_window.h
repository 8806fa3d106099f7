#pragma once
// Looking at the game's window from a connection of the test's own.
#include <X11/Xlib.h>

#include <optional>
#include <string>

std::optional<std::string> windowName(Display* display, Window window);
// The client window with the given title, searched below any frames a
// window manager added; None when there is none.
Window findWindow(Display* display, Window parent, const std::string& name);
bool isViewable(Display* display, Window window);
// The window with the given title once it is mapped, waiting as waitFor does;
// None when it never is.
Window waitForMappedWindow(Display* display, const std::string& name);
// Sends a KeyPress or KeyRelease of the key to the window as XSendEvent
// does (not XTEST: no window manager or focus needed); the server has it
// once this returns.
void sendKeyEvent(Display* display, Window window, int type, KeySym key);

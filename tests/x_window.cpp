/*
 * Finds another program's X window by its name and sends it key events. The search walks the
 * window tree from the root and is polled until the window can be seen, since the program under
 * test opens it in its own time. A search that fails gives None, which callers must check before
 * sending keys.
 */
#include "tests/x_window.h"

#include "tests/wait_for.h"

std::optional<std::string> windowName(Display* display, Window window) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || !name) return std::nullopt;
  std::string result = name;
  XFree(name);
  return result;
}

// Depth first: a child's own name is tried before its descendants. An unnamed window gives
// nullopt, which equals no name, not even an empty one.
Window findWindow(Display* display, Window parent, const std::string& name) {
  Window root, parentOut, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return None;
  Window found = None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    if (windowName(display, children[i]) == name) found = children[i];
    else found = findWindow(display, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

bool isViewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Window waitForMappedWindow(Display* display, const std::string& name) {
  Window window = None;
  bool mapped = waitFor([&] {
    window = findWindow(display, DefaultRootWindow(display), name);
    return window != None && isViewable(display, window);
  });
  // After a timeout the variable may still hold a window found but not viewable, so the poll's
  // result decides.
  return mapped ? window : None;
}

void sendKeyEvent(Display* display, Window window, int type, KeySym key) {
  XEvent event{};
  event.xkey.type = type;
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.keycode = XKeysymToKeycode(display, key);
  event.xkey.same_screen = True;
  event.xkey.time = CurrentTime;
  XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  // Has the server process the event before returning.
  XSync(display, False);
}

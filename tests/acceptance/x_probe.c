/* What the acceptance suite asks of the X server that no stock tool does:
 *   x_probe close WINDOW   sends WM_DELETE_WINDOW, as a close button does
 *   x_probe saver          prints the screen saver's state: on, off or disabled
 *   x_probe sizes WINDOW MS  prints "listening", then the size of every
 *                            configuration the window gets in the next MS ms
 *   x_probe pointer        prints whether the pointer shows where it is now:
 *                            visible, or hidden (a cursor of no opaque pixel)
 *   x_probe icon WINDOW    prints the width and height of _NET_WM_ICON's first
 *                            picture, or none */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int sendClose(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

static int printSaverState(Display* display) {
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
    fprintf(stderr, "x_probe: no MIT-SCREEN-SAVER extension\n");
    return 1;
  }
  const char* state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
  printf("%s\n", state);
  XFree(info);
  return 0;
}

static double monotonicMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
}

static int printSizes(Display* display, Window window, double milliseconds) {
  XSelectInput(display, window, StructureNotifyMask);
  XSync(display, False);
  printf("listening\n");
  fflush(stdout);
  double end = monotonicMs() + milliseconds;
  for (double left; (left = end - monotonicMs()) > 0;) {
    if (!XPending(display)) {
      struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, (int)left + 1);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify) {
      printf("%d %d\n", event.xconfigure.width, event.xconfigure.height);
      fflush(stdout);
    }
  }
  return 0;
}

static int printPointer(Display* display) {
  XFixesCursorImage* cursor = XFixesGetCursorImage(display);
  if (!cursor) {
    fprintf(stderr, "x_probe: no cursor image (XFIXES)\n");
    return 1;
  }
  int opaque = 0;
  for (int i = 0; i < cursor->width * cursor->height; ++i) opaque = opaque || (cursor->pixels[i] >> 24) != 0;
  printf("%s\n", opaque ? "visible" : "hidden");
  XFree(cursor);
  return 0;
}

static int printIconSize(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = NULL;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) != Success || !data || format != 32 ||
      count < 2) {
    if (data) XFree(data);
    printf("none\n");
    return 0;
  }
  /* 32-bit properties come as longs. */
  const unsigned long* values = (const unsigned long*)data;
  unsigned long width = values[0], height = values[1];
  if (width * height > count - 2) {
    XFree(data);
    fprintf(stderr, "x_probe: _NET_WM_ICON says %lu x %lu in %lu values\n", width, height, count);
    return 1;
  }
  printf("%lu %lu\n", width, height);
  XFree(data);
  return 0;
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x_probe: cannot open display\n");
    return 1;
  }
  int status = 2;
  if (argc == 3 && strcmp(argv[1], "close") == 0) {
    status = sendClose(display, (Window)strtoul(argv[2], NULL, 0));
  } else if (argc == 2 && strcmp(argv[1], "saver") == 0) {
    status = printSaverState(display);
  } else if (argc == 4 && strcmp(argv[1], "sizes") == 0) {
    status = printSizes(display, (Window)strtoul(argv[2], NULL, 0), atof(argv[3]));
  } else if (argc == 2 && strcmp(argv[1], "pointer") == 0) {
    status = printPointer(display);
  } else if (argc == 3 && strcmp(argv[1], "icon") == 0) {
    status = printIconSize(display, (Window)strtoul(argv[2], NULL, 0));
  } else {
    fprintf(stderr, "usage: x_probe close WINDOW | saver | sizes WINDOW MS | pointer | icon WINDOW\n");
  }
  XCloseDisplay(display);
  return status;
}

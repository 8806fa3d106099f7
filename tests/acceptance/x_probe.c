/* What the acceptance suite asks of the X server that no stock tool does:
 *   x_probe close WINDOW   sends WM_DELETE_WINDOW, as a close button does
 *   x_probe saver          prints the screen saver's state: on, off or disabled
 *   x_probe sizes WINDOW MS  prints "listening", then the size of every
 *                            configuration the window gets in the next MS ms */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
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
  } else {
    fprintf(stderr, "usage: x_probe close WINDOW | x_probe saver | x_probe sizes WINDOW MS\n");
  }
  XCloseDisplay(display);
  return status;
}

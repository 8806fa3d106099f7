/*
 * Measures a bare X11 refresh loop: a fixed frame of palette indexes is turned into 32-bit pixels
 * inside a shared memory image, and the server copies the chosen rows from there into a window.
 * The row list is made once before the loop and serves both the conversion and the puts. Phase
 * marks around the two steps feed the recording, whose samples are the result.
 */
#include "bench/x11_anchor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "bench/clock_seconds.h"

namespace {

}  // namespace

// Below 200 the count itself is not used: the result is the same 24 rows, 88-95, 104-111 and
// 192-199. They ascend, which the grouping into puts relies on.
std::vector<int> anchorRows(int changedRows) {
  std::vector<int> rows;
  if (changedRows >= 200) {
    for (int y = 0; y < 200; ++y) rows.push_back(y);
    return rows;
  }
  for (int textRow : {12, 14, 25}) {
    for (int y = (textRow - 1) * 8; y < textRow * 8; ++y) rows.push_back(y);
  }
  return rows;
}

std::vector<CycleSample> runX11Anchor(int changedRows, double seconds, int scale) {
  Display* display = XOpenDisplay(nullptr);
  if (!display || !XShmQueryExtension(display)) {
    if (display) XCloseDisplay(display);
    return {};
  }
  int screen = DefaultScreen(display);
  const unsigned width = 320u * static_cast<unsigned>(scale), height = 200u * static_cast<unsigned>(scale);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0);
  XStoreName(display, window, "x11-anchor");
  XSelectInput(display, window, ExposureMask | KeyPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  // MapNotify arrives only because StructureNotifyMask was selected before mapping; without it
  // this loop would block forever.
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                  ZPixmap, nullptr, &segment, width, height);
  segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line * image->height), IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(display, &segment);
  // The server must have attached before the id is removed. After that the segment lives until
  // both sides detach, so it cannot outlast them.
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);

  std::array<std::uint32_t, 256> palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = (i * 0x010101u) | 0xFF000000u;
  std::array<std::uint8_t, 320 * 200> frame;
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i % 15);
  const std::vector<int> rows = anchorRows(changedRows);

  becomeDisplayLoop();
  startRecording();
  double start = now(CLOCK_MONOTONIC);
  double next = start;
  while (now(CLOCK_MONOTONIC) - start < seconds) {
    markPhase(Phase::convert);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image->data);
    // Stride counts pixels, not bytes, so the image must have 32 bits per pixel.
    const std::ptrdiff_t stride = image->bytes_per_line / 4;
    for (int y : rows) {
      const std::uint8_t* source = &frame[static_cast<std::size_t>(y) * 320];
      std::uint32_t* target = pixels + static_cast<std::ptrdiff_t>(y) * scale * stride;
      if (scale == 1) {
        for (int x = 0; x < 320; ++x) target[x] = palette[source[x]];
      } else {
        for (int x = 0; x < 320; ++x) std::fill_n(target + x * scale, scale, palette[source[x]]);
        // Only the first line is widened pixel by pixel; the other scale - 1 lines are copies of
        // it.
        for (int k = 1; k < scale; ++k) std::memcpy(target + k * stride, target, width * 4);
      }
    }
    // One request per run of consecutive rows.
    markPhase(Phase::put);
    // 24 rows make three requests, 200 rows just one.
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i;
      while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
      XShmPutImage(display, window, gc, image, 0, rows[i] * scale, 0, rows[i] * scale, width,
                   static_cast<unsigned>((rows[j] - rows[i] + 1) * scale), False);
      i = j + 1;
    }
    // Waits until the server has handled the puts, so the next cycle does not overwrite pixels
    // still being read.
    XSync(display, False);
    markPutDone(static_cast<int>(rows.size()));
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    next += 0.010;
    double wait = next - now(CLOCK_MONOTONIC);
    if (wait > 0) {
      timespec ts{0, static_cast<long>(wait * 1e9)};
      nanosleep(&ts, nullptr);
    } else {
      // A late cycle restarts the schedule from now instead of catching up with a burst.
      next = now(CLOCK_MONOTONIC);
    }
  }
  XShmDetach(display, &segment);
  shmdt(segment.shmaddr);
  // The pixels lay in the segment just detached, not on the heap, so XDestroyImage must not free
  // them.
  image->data = nullptr;
  XDestroyImage(image);
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return stopRecording();
}

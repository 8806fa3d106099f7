// The picture on Wayland. SDL 2.26 has no software framebuffer there (its
// window surface would be drawn through OpenGL), so the changed rows go into
// shared-memory buffers of our own attached to the surface of SDL's window:
// the X11 path again, and no present ever waits for the compositor.
#include <SDL2/SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "screen/layer.h"
#include "screen/options.h"
#include "screen/picture_layout.h"
#include "screen/platform.h"
#include "screen/platform/desktop/row_conversion.h"
#include "screen/platform/desktop/sdl_window.h"
#include "screen/platform/desktop/write_all.h"

#if defined(SDL_VIDEO_DRIVER_WAYLAND)

namespace {

// A buffer of the window's size in pixels, and the screen rows it lacks
// since it was last drawn into.
struct OwnBuffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0;
  int height = 0;
  // Attached and not released yet: the compositor may be reading it.
  bool held = false;
  RowFlags stale{};
};

struct OwnBuffers {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  // Ours, so that SDL's event handling never runs our listeners and our
  // round trip never runs SDL's.
  wl_event_queue* queue = nullptr;
  wl_shm* shm = nullptr;
  std::array<OwnBuffer, 2> buffers;
  // Rows changed since the last commit: damage owed to the compositor.
  RowFlags owed{};
  bool owedWhole = false;
  // The palette as XRGB8888 pixels, and the palette they came from.
  std::array<std::uint32_t, 256> colors{};
  Palette mappedPalette{};
  bool colorsMapped = false;
  // One screen row, scaled, for a buffer smaller than the picture.
  std::vector<std::uint32_t> line;
};

OwnBuffers own;

void onGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && !own.shm) {
    own.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemoved};

void onRelease(void* data, wl_buffer*) { static_cast<OwnBuffer*>(data)->held = false; }
const wl_buffer_listener bufferListener{onRelease};

void dropBuffer(OwnBuffer& buffer) {
  if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
  if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
  buffer = OwnBuffer{};
}

// A black buffer of the given size that lacks every row; false when the
// memory cannot be had.
bool makeBuffer(OwnBuffer& buffer, int width, int height) {
  dropBuffer(buffer);
  std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (bytes > INT_MAX) return false;
  int file = memfd_create("pigment-separation", MFD_CLOEXEC);
  if (file < 0) return false;
  void* pixels = MAP_FAILED;
  if (ftruncate(file, static_cast<off_t>(bytes)) == 0) {
    pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  }
  if (pixels == MAP_FAILED) {
    close(file);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(own.shm, file, static_cast<std::int32_t>(bytes));
  buffer.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(file);
  wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
  buffer.pixels = static_cast<std::uint32_t*>(pixels);
  buffer.bytes = bytes;
  buffer.width = width;
  buffer.height = height;
  buffer.stale.fill(true);
  return true;
}

void oweEverything() {
  own.owed.fill(true);
  own.owedWhole = true;
  for (OwnBuffer& buffer : own.buffers) buffer.stale.fill(true);
}

// A palette change hands out every row showing an entry that changed, so
// rows already converted stay right.
void mapColors(const Palette& palette) {
  if (own.colorsMapped && palette == own.mappedPalette) return;
  for (int i = 0; i < 256; ++i) {
    if (own.colorsMapped && palette[i] == own.mappedPalette[i]) continue;
    own.colors[i] = std::uint32_t{palette[i].red} << 16 | std::uint32_t{palette[i].green} << 8 | palette[i].blue;
  }
  own.mappedPalette = palette;
  own.colorsMapped = true;
}

// Picture row y into the buffer, each pixel scale wide and as many rows tall
// as the row pattern gives it, clipped to the buffer.
void convertRowInto(OwnBuffer& buffer, const Placement& at, const std::uint8_t* source, int y) {
  int scale = at.scale;
  int firstColumn = std::max(0, -at.left);
  int endColumn = std::min(screenWidth * scale, buffer.width - at.left);
  int firstRow = std::max(0, at.top + firstScreenRow(y, scale, at.aspect));
  int endRow = std::min(buffer.height, at.top + firstScreenRow(y + 1, scale, at.aspect));
  if (firstColumn >= endColumn || firstRow >= endRow) return;
  auto rowStart = [&](int row) {
    return buffer.pixels + static_cast<std::ptrdiff_t>(row) * buffer.width + at.left + firstColumn;
  };
  if (firstColumn == 0 && endColumn == screenWidth * scale) {
    convertRow(source, own.colors.data(), rowStart(firstRow), scale);
  } else {
    // A buffer still settling after a resize may be smaller than the picture.
    own.line.resize(static_cast<std::size_t>(screenWidth * scale));
    convertRow(source, own.colors.data(), own.line.data(), scale);
    std::memcpy(rowStart(firstRow), own.line.data() + firstColumn,
                static_cast<std::size_t>(endColumn - firstColumn) * 4);
  }
  std::size_t bytes = static_cast<std::size_t>(endColumn - firstColumn) * 4;
  for (int row = firstRow + 1; row < endRow; ++row) std::memcpy(rowStart(row), rowStart(firstRow), bytes);
}

// Damage in buffer pixels where the surface takes it; older surfaces take
// it in their own units, so whole rows are damaged, rounded outwards.
void damage(int top, int height, int density) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(own.surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(own.surface, 0, top, INT32_MAX, height);
  } else {
    int first = top / density;
    wl_surface_damage(own.surface, 0, first, INT32_MAX, (top + height + density - 1) / density - first);
  }
}

// Nothing can show the game once the compositor is gone (SDL's event pump
// met the broken connection, and SDL 2.26 says nothing of it): the way out
// of a lost X server. No exit handlers: the game's thread is still running.
[[noreturn]] void endForLostCompositor() {
  platformGiveBackTerminal();
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  std::string line = programTitle() + ": the display " + (name ? name : "wayland-0") + " was lost\n";
  writeAll(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace

bool startOwnBuffers(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  own = OwnBuffers{};
  own.display = info.info.wl.display;
  own.surface = info.info.wl.surface;
  own.queue = wl_display_create_queue(own.display);
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(own.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), own.queue);
  wl_registry* registry = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  wl_display_roundtrip_queue(own.display, own.queue);
  wl_registry_destroy(registry);
  if (!own.shm) {
    stopOwnBuffers();
    return false;
  }
  oweEverything();
  return true;
}

void stopOwnBuffers() {
  for (OwnBuffer& buffer : own.buffers) dropBuffer(buffer);
  if (own.shm) wl_shm_destroy(own.shm);
  if (own.queue) wl_event_queue_destroy(own.queue);
  own = OwnBuffers{};
}

void showRowsInOwnBuffers(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows) {
  if (wl_display_get_error(own.display) != 0) endForLostCompositor();
  if (sdlWindow.repaintAll) oweEverything();
  sdlWindow.repaintAll = false;
  bool owed = own.owedWhole;
  for (int y = 0; y < screenHeight; ++y) {
    if (!rows[y]) continue;
    own.owed[y] = true;
    for (OwnBuffer& buffer : own.buffers) buffer.stale[y] = true;
  }
  for (int y = 0; y < screenHeight && !owed; ++y) owed = own.owed[y];
  if (!owed) return;
  // Releases were read from the socket by SDL's event pumping.
  if (wl_display_dispatch_queue_pending(own.display, own.queue) < 0) endForLostCompositor();
  mapColors(palette);
  // With both buffers held (a compositor not drawing) nothing is sent and
  // nothing waits: the rows stay owed for a later cycle.
  auto free = std::find_if(own.buffers.begin(), own.buffers.end(), [](const OwnBuffer& b) { return !b.held; });
  if (free == own.buffers.end()) return;
  OwnBuffer& buffer = *free;
  int width = 0, height = 0, points = 0, unused = 0;
  SDL_GetWindowSizeInPixels(sdlWindow.window, &width, &height);
  SDL_GetWindowSize(sdlWindow.window, &points, &unused);
  if (width <= 0 || height <= 0) return;
  if (buffer.width != width || buffer.height != height) {
    if (!makeBuffer(buffer, width, height)) return;
    own.owedWhole = true;
  }
  Placement at = placePicture(width, height, layerOptions.aspect);
  for (int y = 0; y < screenHeight; ++y) {
    if (buffer.stale[y]) convertRowInto(buffer, at, &frame[static_cast<std::size_t>(y) * screenWidth], y);
  }
  buffer.stale.fill(false);
  int density = std::max(1, width / std::max(1, points));
  if (own.owedWhole) {
    damage(0, height, density);
  } else {
    for (int y = 0; y < screenHeight; ++y) {
      if (!own.owed[y]) continue;
      int last = y;
      while (last + 1 < screenHeight && own.owed[last + 1]) ++last;
      int top = firstScreenRow(y, at.scale, at.aspect);
      damage(at.top + top, firstScreenRow(last + 1, at.scale, at.aspect) - top, density);
      y = last;
    }
  }
  own.owed.fill(false);
  own.owedWhole = false;
  wl_surface_attach(own.surface, buffer.buffer, 0, 0);
  wl_surface_commit(own.surface);
  buffer.held = true;
  wl_display_flush(own.display);
}

#else

bool startOwnBuffers(SDL_Window*) { return false; }
void stopOwnBuffers() {}
void showRowsInOwnBuffers(const FrameBuffer&, const Palette&, const RowFlags&) {}

#endif

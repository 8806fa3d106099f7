// The least a key to screen can take through SDL2 here: a window that waits
// for events and, at each key press, fills itself with another colour at
// once. Beside the game in bench/latency_runs.py.
//
//   latencyAnchor [BUSY]
//
// With BUSY it also changes a corner of itself every 25 ms, as the title's
// colours step: a compositor then has frames of its own under way when a
// key comes.
// The same window surface as the game's on X11 (no framebuffer
// acceleration: XShm); on Wayland SDL's own, the only one it has.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool busy = argc > 1 && std::strcmp(argv[1], "busy") == 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("latency-anchor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 200, 0);
  if (!window) return 1;
  bool lit = false;
  Uint32 step = 0, nextStep = SDL_GetTicks() + 25;
  for (;;) {
    SDL_Event event;
    int wait = busy ? static_cast<int>(nextStep - SDL_GetTicks()) : -1;
    bool got = busy && (wait <= 0 || wait > 25) ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, wait);
    if (got && event.type == SDL_QUIT) break;
    bool repaint = got && event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
    if (got && event.type == SDL_KEYDOWN && !event.key.repeat) {
      lit = !lit;
      repaint = true;
    }
    bool stepped = busy && static_cast<int>(SDL_GetTicks() - nextStep) >= 0;
    if (stepped) {
      ++step;
      nextStep += 25;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || !(repaint || stepped)) continue;
    if (repaint) {
      SDL_FillRect(surface, nullptr, lit ? SDL_MapRGB(surface->format, 226, 226, 226) : SDL_MapRGB(surface->format, 0, 0, 0));
    }
    SDL_Rect corner{0, 0, 20, 20};
    SDL_FillRect(surface, &corner, SDL_MapRGB(surface->format, 0, static_cast<Uint8>(step * 16), 0));
    SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

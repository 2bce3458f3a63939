// The least a program can do to show a full-window picture with SDL2 at 60 Hz.
// Our own start-up and frame costs are measured against this, same size, same renderer.
//
//   reference [WIDTH HEIGHT] [--frames N] [--busy] [--software] [--font FILE]
//
// Prints "first-frame-ms N" on stderr: the time from process start to the first
// presented frame.
#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Taken while the program is loaded, before main and before SDL starts.
const auto processStart = std::chrono::steady_clock::now();

struct Options {
  int width = 640;
  int height = 960;
  long frames = -1;  // run until the window is closed
  bool busy = false;
  bool software = false;
  std::string font = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
};

// Bare words are sizes and may stand anywhere among the flags, but there must be none or exactly
// two. An option whose value is missing, such as a final --frames, falls through to the last
// branch and fails. A size that is not a number becomes 0 and is refused by the closing check.
bool parse(int argc, char** argv, Options& o) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      // A negative count means no limit, and 0 makes main's loop draw nothing.
      o.frames = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--busy") {
      o.busy = true;
    } else if (a == "--software") {
      o.software = true;
    } else if (a == "--font" && i + 1 < argc) {
      o.font = argv[++i];
    } else if (!a.empty() && a[0] != '-') {
      sizes.push_back(std::atoi(a.c_str()));
    } else {
      return false;
    }
  }
  if (sizes.size() == 2) {
    o.width = sizes[0];
    o.height = sizes[1];
  } else if (!sizes.empty()) {
    return false;
  }
  return o.width > 0 && o.height > 0;
}

// Returns null when the surface or the texture cannot be made; otherwise the caller must destroy
// the texture before its renderer.
SDL_Texture* gradientTexture(SDL_Renderer* r, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s == nullptr) return nullptr;
  for (int y = 0; y < h; ++y) {
    // Rows are found by the pitch, because SDL may pad a row beyond w * 4 bytes.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) {
      // Both stay within one byte, as x < w and y < h: red runs from 40 to at most 199, blue from
      // 60 to at most 219. At 640x960 the pixel (320, 480) gets red 120 and blue 140.
      const Uint32 red = static_cast<Uint32>(40 + 160 * x / w), blue = static_cast<Uint32>(60 + 160 * y / h);
      row[x] = 0xFF000000u | (red << 16) | (90u << 8) | blue;
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  // Opaque: drawn without blending, as the game draws its backgrounds.
  if (t != nullptr) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  return t;
}

SDL_Texture* ballTexture(SDL_Renderer* r, int size) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s == nullptr) return nullptr;
  const double c = size / 2.0;
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < size; ++x) {
      // Distance from the pixel's middle to the centre, as a share of the radius.
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;
      // Alpha falls with the square of the distance: 191 at half the radius, 0 from the rim
      // outwards. The test for d >= 1 also keeps a negative value from being converted to
      // unsigned.
      const Uint32 a = d >= 1 ? 0 : static_cast<Uint32>(255 * (1 - d * d));
      row[x] = (a << 24) | 0x00FFC060u;
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  return t;
}

// One frame drawn and shown; out of line so that callgrind can count it alone
// (`--toggle-collect='*drawFrame*'`).
[[gnu::noinline]] void drawFrame(SDL_Renderer* renderer, const Options& o, long frame, SDL_Texture* background,
                                 SDL_Texture* ball, const std::vector<SDL_Texture*>& texts,
                                 const std::vector<SDL_Rect>& textSizes) {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, background, nullptr, nullptr);
  if (o.busy) {
    // Motion follows the frame number, not real time, so frame 120 shows t = 2 on a slow machine
    // too and equal runs draw equal pictures.
    const double t = static_cast<double>(frame) / 60.0;
    // Positions are laid out on a 320 by 480 field. At a width of 640 the unit is 2, so a ball is
    // 48 pixels across; the height is scaled by the width as well.
    const float unit = static_cast<float>(o.width) / 320.0f;
    if (ball != nullptr) {
      SDL_SetTextureBlendMode(ball, SDL_BLENDMODE_BLEND);
      for (int i = 0; i < 50; ++i) {
        // The remainder wraps a ball back to the left edge: ball 10 at t = 1 is at 410 - 320 = 90,
        // drawn at pixel 180.
        const float x = static_cast<float>(std::fmod(i * 37.0 + t * 40.0, 320.0)) * unit;
        const float y = static_cast<float>(std::fmod(i * 53.0 + t * 25.0, 480.0)) * unit;
        const SDL_FRect dst{x, y, 24 * unit, 24 * unit};
        SDL_RenderCopyExF(renderer, ball, nullptr, &dst, t * 30.0 + i, nullptr, SDL_FLIP_NONE);
      }
      // The blend mode belongs to the texture and outlasts the frame, which is why the loop over
      // the fifty balls is preceded by setting it back.
      SDL_SetTextureBlendMode(ball, SDL_BLENDMODE_ADD);
      for (int i = 0; i < 20; ++i) {
        const float x = static_cast<float>(160 + 60 * std::cos(t * 2 + i)) * unit;
        const float y = static_cast<float>(240 + 60 * std::sin(t * 3 + i)) * unit;
        const SDL_FRect dst{x, y, 12 * unit, 12 * unit};
        // Runs from 128 to 242, so it fits in a Uint8.
        SDL_SetTextureAlphaMod(ball, static_cast<Uint8>(128 + 6 * i));
        SDL_RenderCopyF(renderer, ball, nullptr, &dst);
      }
      // Without this reset the next frame's fifty balls would be drawn at the last alpha, 242.
      SDL_SetTextureAlphaMod(ball, 255);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SDL_Rect dst = textSizes[i];
      dst.x = o.width / 10;
      dst.y = static_cast<int>(i) * o.height / 11 + o.height / 40;
      SDL_RenderCopy(renderer, texts[i], nullptr, &dst);
    }
  }
  SDL_RenderPresent(renderer);
}

}  // namespace

// Returns 2 for a bad command line, 1 when SDL, the window or the renderer fails, and 0 after a
// normal run.
int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: reference [WIDTH HEIGHT] [--frames N] [--busy] [--software] [--font FILE]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "no display available (%s)\n", SDL_GetError());
    return 1;
  }
  // The software renderer presents straight to the window, as the game's does.
  if (o.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                        SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    std::fprintf(stderr, "no window (%s)\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // Vertical sync is not requested; the loop below does the pacing.
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, o.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) {
    std::fprintf(stderr, "no renderer (%s)\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::fprintf(stderr, "renderer %s\n", info.name);

  SDL_Texture* background = gradientTexture(renderer, o.width, o.height);
  SDL_Texture* ball = nullptr;
  std::vector<SDL_Texture*> texts;
  std::vector<SDL_Rect> textSizes;
  if (o.busy) {
    ball = ballTexture(renderer, 32);
    // A failure here or in opening the font is not fatal: texts stays empty and the busy frames go
    // on without lines.
    if (TTF_Init() == 0) {
      if (TTF_Font* font = TTF_OpenFont(o.font.c_str(), o.height / 24)) {
        for (int i = 0; i < 10; ++i) {
          const std::string line = std::to_string(i * 7) + " + " + std::to_string(i + 3) + " = ?";
          SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
          // Skips both lists together, so texts[i] and textSizes[i] keep describing the same line.
          if (s == nullptr) continue;
          texts.push_back(SDL_CreateTextureFromSurface(renderer, s));
          textSizes.push_back(SDL_Rect{0, 0, s->w, s->h});
          SDL_FreeSurface(s);
        }
        TTF_CloseFont(font);
      } else {
        std::fprintf(stderr, "no font %s (%s)\n", o.font.c_str(), TTF_GetError());
      }
    }
  }

  using Clock = std::chrono::steady_clock;
  const auto frameTime = std::chrono::microseconds(16'667);
  auto next = Clock::now();
  bool quit = false;
  for (long frame = 0; !quit && (o.frames < 0 || frame < o.frames); ++frame) {
    SDL_Event e;
    // Empties the queue before drawing. A quit still lets this frame be drawn and ends the loop at
    // its next test.
    while (SDL_PollEvent(&e) == 1)
      if (e.type == SDL_QUIT) quit = true;

    drawFrame(renderer, o, frame, background, ball, texts, textSizes);
    if (frame == 0) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - processStart).count();
      std::fprintf(stderr, "first-frame-ms %.1f\n", ms);
      // The schedule starts again here, so a slow first frame leaves no lateness to make up.
      next = Clock::now();
    }

    // Stepping the deadline, not the current time, lets a late wake-up be absorbed by a shorter
    // sleep next time.
    next += frameTime;
    const auto now = Clock::now();
    if (next > now) {
      // Cut to whole milliseconds: with 14.9 ms left it asks for 14, and the rest carries over to
      // the next frame's wait.
      SDL_Delay(static_cast<Uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
    } else if (now - next > frameTime * 4) {
      next = now;  // fell far behind: do not race to catch up
    }
  }

  // Textures go before the renderer, since destroying a renderer frees its textures too.
  for (SDL_Texture* t : texts) SDL_DestroyTexture(t);
  if (ball != nullptr) SDL_DestroyTexture(ball);
  if (background != nullptr) SDL_DestroyTexture(background);
  if (o.busy) TTF_Quit();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

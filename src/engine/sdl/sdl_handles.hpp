// RAII owners for SDL objects and subsystems.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

namespace zorbel::engine::sdl {

// Owners for SDL objects, so every early return frees what was made.
struct SdlDeleter {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
  void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(TTF_Font* p) const { TTF_CloseFont(p); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, SdlDeleter>;

// SDL's last error as one line.
inline std::string lastError() {
  std::string e = SDL_GetError();
  for (char& ch : e)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return e.empty() ? std::string("unknown reason") : e;
}

// Holds SDL subsystems for its lifetime; SDL counts nested starts, so several may coexist.
class SubsystemSession {
 public:
  explicit SubsystemSession(Uint32 flags) : flags_(flags), ok_(SDL_InitSubSystem(flags) == 0) {}
  ~SubsystemSession() {
    if (ok_) SDL_QuitSubSystem(flags_);
  }
  SubsystemSession(const SubsystemSession&) = delete;
  SubsystemSession& operator=(const SubsystemSession&) = delete;
  bool ok() const { return ok_; }

 private:
  Uint32 flags_;
  bool ok_;
};

// TTF_Init / TTF_Quit, which SDL_ttf also counts.
class TtfSession {
 public:
  TtfSession() : ok_(TTF_Init() == 0) {}
  ~TtfSession() {
    if (ok_) TTF_Quit();
  }
  TtfSession(const TtfSession&) = delete;
  TtfSession& operator=(const TtfSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Whether every pixel of a 32-bit surface with alpha in its top byte is fully opaque.
inline bool allOpaque(const SDL_Surface& s) {
  for (int y = 0; y < s.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
    for (int x = 0; x < s.w; ++x)
      if ((row[x] & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

}  // namespace zorbel::engine::sdl

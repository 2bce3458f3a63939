// Art prepared once for the way it is drawn, for the software renderer.
#pragma once
#include <SDL.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/sdl/compositor.hpp"
#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine::sdl {

// Art made once for the way it is drawn, for the software renderer: its per-pixel loops are
// five times cheaper for an unscaled, unmodulated, upright copy than for anything else, so
// a constant scale, turn and opacity are baked into a texture of the on-screen pixel size.
// Every piece is made by SDL's own software renderer, so the pixels stay the ones a direct
// draw would give (to a rounding step of the final blend).
class PreparedArt {
 public:
  // A prepared texture, copied 1:1 with its top-left at the draw's pixel origin plus (dx, dy).
  struct Piece {
    TexturePtr texture;  // for the renderer
    Picture picture;     // for the compositor
    int dx = 0, dy = 0, w = 0, h = 0;
    bool opaque = false;  // every pixel opaque: copied without blending
    bool made() const { return texture || picture; }
  };

  // Textures are made for `renderer`, which must be a software one; or, for the
  // compositor, pictures.
  // Past `most` pieces or `mostBytes` of pictures, the whole set is made again as it is drawn.
  explicit PreparedArt(SDL_Renderer* renderer, std::size_t most = kMaxPieces, std::size_t mostBytes = kMaxBytes)
      : renderer_(renderer), most_(most), mostBytes_(mostBytes) {}
  void makePictures(bool on) {
    if (on != pictures_) clear();
    pictures_ = on;
  }

  // The picture in `file` nearest-scaled to w x h pixels, turned by `degrees` about its
  // top-left corner, its alpha times alphaMod / 255; null when it cannot be made. `made`
  // tells whether it was made just now. For pictures, `art` is the file's own, decoded already.
  const Piece* picture(const std::string& file, int w, int h, double degrees, Uint8 alphaMod, bool* made = nullptr,
                       const Picture* art = nullptr);
  // A box that `paint` draws into a transparent w x h software target, under `key`;
  // null when it cannot be made.
  const Piece* box(const std::string& key, int w, int h, const std::function<void(SDL_Renderer*)>& paint);
  // Drops every piece (the window's pixel size changed, or the renderer lost its textures).
  void clear() {
    pieces_.clear();
    bytes_ = 0;
  }
  std::size_t size() const { return pieces_.size(); }
  // Bytes of the pictures kept.
  std::size_t bytes() const { return bytes_; }

  // Pieces kept at most; past it the whole set is made again as it is drawn.
  static constexpr std::size_t kMaxPieces = 1024;
  static constexpr std::size_t kMaxBytes = 64u << 20;

 private:
  const Piece* keep(std::string key, Piece piece);
  // Turns the drawn target into the piece's texture or picture; false when it cannot.
  bool finish(Piece& piece, SDL_Surface& target);

  std::string key_;  // reused: a lookup a frame per piece must not allocate

  SDL_Renderer* renderer_;
  std::size_t most_;
  std::size_t mostBytes_;
  std::size_t bytes_ = 0;
  bool pictures_ = false;
  std::unordered_map<std::string, Piece> pieces_;  // a failed one has neither
};

}  // namespace zorbel::engine::sdl

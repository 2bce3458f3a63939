// Art prepared once for the way it is drawn, for the software renderer.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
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
  // compositor, pictures. Past `most` pieces or `mostBytes` of them, the least recently
  // drawn go, but never one drawn in this frame or the one before: a set larger than the
  // limit is kept whole rather than made again piece by piece every frame.
  explicit PreparedArt(SDL_Renderer* renderer, std::size_t most = kMaxPieces, std::size_t mostBytes = kMaxBytes)
      : renderer_(renderer), most_(most), mostBytes_(mostBytes) {}
  void makePictures(bool on) {
    if (on != pictures_) clear();
    pictures_ = on;
  }
  // Only a piece asked for in two frames is made: one whose size or opacity changes every
  // frame (a pop, a fade) is left to the direct draw, which must then give the same pixels.
  void setOnlyRepeated(bool on) { onlyRepeated_ = on; }
  void setLimit(std::size_t mostBytes) { mostBytes_ = mostBytes; }
  std::size_t limit() const { return mostBytes_; }
  // A new frame begins: what was drawn before the last one may go.
  void nextFrame() { ++frame_; }

  // The picture in `file` nearest-scaled to w x h pixels, turned by `degrees` about its
  // top-left corner, its alpha times alphaMod / 255; null when it cannot be made, or is not
  // made yet (see setOnlyRepeated). `made` tells whether it was made just now; `now` makes
  // it even if it was not asked for before. For pictures, `art` is the file's own, decoded already.
  const Piece* picture(const std::string& file, int w, int h, double degrees, Uint8 alphaMod, bool* made = nullptr,
                       const Picture* art = nullptr, bool now = false);
  // A box that `paint` draws into a transparent w x h software target, under `key`;
  // null when it cannot be made.
  const Piece* box(const std::string& key, int w, int h, const std::function<void(SDL_Renderer*)>& paint);
  // Drops every piece (the window's pixel size changed, or the renderer lost its textures).
  void clear() {
    index_.clear();
    order_.clear();
    seen_.clear();
    bytes_ = 0;
  }
  std::size_t size() const { return order_.size(); }
  // Bytes of the pieces kept.
  std::size_t bytes() const { return bytes_; }
  // Whether what two frames drew ever held more than the limit; set once.
  bool overflowed() const { return overflowed_; }

  static constexpr std::size_t kMaxPieces = 1024;
  static constexpr std::size_t kMaxBytes = 64u << 20;
  // Sightings of pieces not made yet, at most: past it they are forgotten.
  static constexpr std::size_t kMaxSeen = 4096;

 private:
  struct Entry {
    std::string key;
    Piece piece;
    std::size_t bytes = 0;
    std::uint64_t frame = 0;  // last drawn in
  };
  // The entry under key_, marked drawn now; null when there is none.
  Entry* find();
  // Whether a piece missing under key_ is to be made now.
  bool wanted();
  // Keeps the piece under key_, then lets the least recently drawn go.
  const Piece* keep(Piece piece);
  // Turns the drawn target into the piece's texture or picture; false when it cannot.
  bool finish(Piece& piece, SDL_Surface& target);

  std::string key_;  // reused: a lookup a frame per piece must not allocate

  SDL_Renderer* renderer_;
  std::size_t most_;
  std::size_t mostBytes_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 1;
  bool pictures_ = false;
  bool onlyRepeated_ = false;
  bool overflowed_ = false;
  std::list<Entry> order_;  // most recently drawn first; a failed piece has neither texture nor picture
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // keys live in order_
  std::unordered_map<std::size_t, std::uint64_t> seen_;  // a key's hash to the frame it was first asked for
};

}  // namespace zorbel::engine::sdl

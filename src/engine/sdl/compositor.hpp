// Premultiplied pictures and the few compositing steps the software painter needs, on pixman.
#pragma once
#include <SDL.h>
#include <pixman.h>

#include <memory>
#include <vector>

#include "engine/display/affine.hpp"
#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine::sdl {

// How a copy or a fill meets what lies under it.
enum class Compose { Replace, Over, Add };

// A pixman picture: premultiplied ARGB, owning its pixels.
class Picture {
 public:
  Picture() = default;
  // The pixels of a 32-bit surface with alpha in its top byte, premultiplied (unless they
  // are already), or of a 24-bit one (opaque); empty when pixman has no room for them.
  static Picture fromSurface(const SDL_Surface& argb, bool premultipliedAlready = false);
  // Whether fromSurface reads this surface's pixels as they are.
  static bool reads(const SDL_Surface& s);
  // A w x h picture of clear pixels, to draw into through `view`; empty when there is no room.
  static Picture cleared(int w, int h);
  // A surface over the picture's own pixels (premultiplied ARGB), for a compositor to draw into;
  // it must not outlive the picture. Call settled() once drawn.
  SurfacePtr view();
  // Takes in what was drawn through the view: whether every pixel is opaque, or white.
  void settled();

  explicit operator bool() const { return image_ != nullptr; }
  pixman_image_t* image() const { return image_.get(); }
  int width() const { return w_; }
  int height() const { return h_; }
  bool opaque() const { return opaque_; }
  // Every pixel white (text): a tint then is the colour itself through this one's alpha.
  bool white() const { return white_; }
  // Whether every pixel of the box is opaque; false for a box not wholly inside.
  bool opaqueIn(const SDL_Rect& box) const;

 private:
  void readArgb(const SDL_Surface& argb, bool premultipliedAlready);

  struct Unref {
    void operator()(pixman_image_t* p) const { pixman_image_unref(p); }
  };
  std::unique_ptr<pixman_image_t, Unref> image_;
  std::unique_ptr<std::uint32_t[]> pixels_;  // written whole before use: never cleared first
  int w_ = 0, h_ = 0;
  bool opaque_ = false, white_ = false;
};

// Draws into a 32-bit surface (XRGB8888 or ARGB8888) with pixman's SIMD loops: a blend of
// a premultiplied picture costs a third of SDL's, a scaled or faded one a quarter. Clipping
// never changes which source pixels a copy samples, so a box redrawn alone gets the very
// pixels a full frame has there.
class Compositor {
 public:
  // Whether pictures can be composited straight into `target`.
  static bool suits(const SDL_Surface& target);
  // `target` must suit and outlive this.
  explicit Compositor(SDL_Surface& target);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  SDL_Surface& target() const { return target_; }
  // Limits every later step to the boxes (which must not overlap); none: the whole target.
  void clipTo(const std::vector<SDL_Rect>& boxes);
  void unclip();

  void fill(const SDL_Rect* rects, int n, SDL_Color c, Compose how);
  // The picture (or its `part`) on the screen box (0,0)-(w,h) of `m` (content to pixels),
  // nearest-sampled: upright copies land on the pixels SDL's own renderer gives them and
  // sample the same source pixels. `tint` multiplies the colour; `alpha` the opacity.
  void copy(const Picture& picture, const SDL_Rect* part, const Affine& m, double w, double h, Uint8 alpha,
            SDL_Color tint, Compose how);
  // The picture stretched onto the pixel box `at` and turned by `degrees` about its corner:
  // what `copy` draws for a box that lands on those pixels.
  void copy(const Picture& picture, const SDL_Rect& at, double degrees, Uint8 alpha, Compose how);
  // The picture 1:1 with its top-left at (x, y), its opacity times alpha / 255.
  void place(const Picture& picture, int x, int y, Compose how, Uint8 alpha = 255);
  // The same, its colour times `tint`.
  void place(const Picture& picture, int x, int y, Uint8 alpha, SDL_Color tint, Compose how);

 private:
  // The pixels sampled: a picture or a view of a part of it.
  struct Source {
    Source(const Picture& picture, const SDL_Rect* part);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    pixman_image_t* image = nullptr;  // null when the part lies outside the picture
    pixman_image_t* view = nullptr;
    int w = 0, h = 0;
    bool white = false;
  };
  void draw(const Source& src, const SDL_Rect& at, double degrees, Uint8 alpha, SDL_Color tint, Compose how);
  void drawThrough(const Source& src, const Affine& at, double w, double h, Uint8 alpha, SDL_Color tint,
                   Compose how);
  void blend(const Source& src, const pixman_transform_t* t, const SDL_Rect& box, Uint8 alpha, SDL_Color tint,
             Compose how);
  pixman_image_t* solid(SDL_Color c, Uint8 alpha, bool perChannel);
  void composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, const SDL_Rect& cut, const SDL_Rect& box);

  SDL_Surface& target_;
  pixman_image_t* dest_;
  std::vector<pixman_box32_t> boxes_;
  pixman_region32_t clip_;
};

}  // namespace zorbel::engine::sdl

// Prepared art for the software renderer: textures baked at their on-screen size, turn and opacity.
#include "engine/sdl/sdl_prepared.hpp"

#include "engine/sdl/image_file.hpp"


#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorbel::engine::sdl {

namespace {

SurfacePtr transparentTarget(int w, int h) {
  // SDL hands out new surfaces cleared to zero: fully transparent.
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
}

// The alpha channel times mod / 255, rounded down as SDL's own modulation does.
void modulateAlpha(SDL_Surface& s, Uint8 mod) {
  for (int y = 0; y < s.h; ++y) {
    // The pitch is in bytes and may exceed w * 4, so the row offset is added before the cast to
    // 32-bit pixels.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s.pixels) + y * s.pitch);
    for (int x = 0; x < s.w; ++x) {
      // At most 255 * 255, so the product cannot overflow; alpha 200 with mod 128 gives 25600 /
      // 255 = 100.
      const Uint32 a = (row[x] >> 24) * mod / 255;
      row[x] = (row[x] & 0x00FFFFFFu) | (a << 24);
    }
  }
}

}  // namespace

// Splicing moves the list node without copying it, so the iterators in index_ stay valid. Stamp
// and move go together: keep() relies on order_ running from the newest frame to the oldest.
PreparedArt::Entry* PreparedArt::find() {
  const auto it = index_.find(std::string_view(key_));
  if (it == index_.end()) return nullptr;
  Entry& e = *it->second;
  e.frame = frame_;
  if (it->second != order_.begin()) order_.splice(order_.begin(), order_, it->second);
  return &e;
}

// With onlyRepeated_ set, a key first asked for in frame 5 is refused throughout frame 5 and
// accepted in any later frame, which also forgets the sighting. Only hashes are stored, so two
// colliding keys share a sighting and one may be made a frame early.
bool PreparedArt::wanted() {
  if (!onlyRepeated_) return true;
  const std::size_t h = std::hash<std::string_view>{}(key_);
  const auto it = seen_.find(h);
  if (it == seen_.end()) {
    if (seen_.size() >= kMaxSeen) seen_.clear();
    seen_.emplace(h, frame_);
    return false;
  }
  if (it->second == frame_) return false;
  seen_.erase(it);
  return true;
}

// Callers must have missed in find() first, since emplace would not replace an existing index
// entry. Failed pieces are kept too, at zero bytes, so the next request finds the failure instead
// of trying again.
const PreparedArt::Piece* PreparedArt::keep(Piece piece) {
  Entry& e = order_.emplace_front();
  e.key = key_;
  e.piece = std::move(piece);
  e.bytes = e.piece.made() ? static_cast<std::size_t>(e.piece.w) * e.piece.h * 4 : 0;
  e.frame = frame_;
  // The view points into the list node's own key, so the key must be set before this and the index
  // entry erased before the node is popped.
  index_.emplace(std::string_view(e.key), order_.begin());
  bytes_ += e.bytes;
  // The least recently drawn go first; what the last two frames drew stays, over the limit or not.
  while ((bytes_ > mostBytes_ || order_.size() > most_) && order_.size() > 1) {
    const Entry& last = order_.back();
    // The back is the oldest, so if it must stay, so must the rest. In frame 10 an entry last
    // drawn in 9 stays and one from 8 goes.
    if (last.frame + 1 >= frame_) {
      overflowed_ = true;
      break;
    }
    index_.erase(std::string_view(last.key));
    bytes_ -= last.bytes;
    order_.pop_back();
  }
  return e.piece.made() ? &e.piece : nullptr;
}

bool PreparedArt::finish(Piece& piece, SDL_Surface& target) {
  piece.opaque = allOpaque(target);
  if (pictures_) {
    piece.picture = Picture::fromSurface(target);
    return static_cast<bool>(piece.picture);
  }
  piece.texture.reset(SDL_CreateTextureFromSurface(renderer_, &target));
  if (!piece.texture) return false;
  SDL_SetTextureBlendMode(piece.texture.get(), piece.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return true;
}

const PreparedArt::Piece* PreparedArt::picture(const std::string& file, int w, int h, double degrees, Uint8 alphaMod,
                                               bool* made, const Picture* art, bool now) {
  const bool turned = std::fabs(degrees) >= 1e-3;
  // Raw bytes go into the key, so tiny angles and negative zero must become one plain zero to
  // share an entry.
  if (!turned) degrees = 0;
  // The file, then the shape's bytes.
  key_.assign(file);
  key_.push_back('\x1f');
  const auto add = [this](const auto& v) { key_.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(w);
  add(h);
  add(degrees);
  add(alphaMod);
  if (made != nullptr) *made = false;
  if (Entry* e = find()) return e->piece.made() ? &e->piece : nullptr;
  // With now set, wanted() is not called and no sighting is recorded.
  if (!now && !wanted()) return nullptr;
  if (made != nullptr) *made = true;

  Piece piece;
  if (w <= 0 || h <= 0) return keep(std::move(piece));
  SurfacePtr argb;
  if (!(pictures_ && art != nullptr && *art)) {
    SurfacePtr loaded = loadImage(file);
    argb.reset(loaded ? SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0) : nullptr);
    if (!argb) return keep(std::move(piece));
  }
  // Room for the turned box, which SDL turns about the box's top-left corner.
  int ox = 0, oy = 0, tw = w, th = h;
  if (turned) {
    const double t = degrees * std::numbers::pi / 180.0, c = std::cos(t), s = std::sin(t);
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The fourth corner is the pivot at (0, 0), already covered by the zero starting bounds.
    for (const auto& [px, py] : {std::pair{w, 0}, std::pair{0, h}, std::pair{w, h}}) {
      const double x = px * c - py * s, y = px * s + py * c;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    constexpr int kMargin = 2;
    // For 100 x 50 turned by 30 degrees, x runs from -25 to 86.6 and y from 0 to 93.3: ox = 27, oy
    // = 2, and the target is 116 x 98.
    ox = kMargin - static_cast<int>(std::floor(x0));
    oy = kMargin - static_cast<int>(std::floor(y0));
    tw = static_cast<int>(std::ceil(x1)) + ox + kMargin;
    th = static_cast<int>(std::ceil(y1)) + oy + kMargin;
  }
  SurfacePtr target = transparentTarget(tw, th);
  if (pictures_) {
    // Made by the compositor the copy would be drawn with, so it samples the same pixels.
    Picture decoded;
    // Without a usable art the file was loaded above, so argb is set here.
    if (art == nullptr || !*art) {
      decoded = Picture::fromSurface(*argb);
      art = &decoded;
    }
    if (!target || !*art) return keep(std::move(piece));
    Compositor(*target).copy(*art, SDL_Rect{ox, oy, w, h}, degrees, alphaMod, Compose::Over);
    piece.picture = Picture::fromSurface(*target, true);
    if (!piece.picture) return keep(std::move(piece));
    piece.opaque = piece.picture.opaque();
    piece.dx = -ox;
    piece.dy = -oy;
    piece.w = tw;
    piece.h = th;
    return keep(std::move(piece));
  }
  RendererPtr r(target ? SDL_CreateSoftwareRenderer(target.get()) : nullptr);
  TexturePtr src(r ? SDL_CreateTextureFromSurface(r.get(), argb.get()) : nullptr);
  if (!src) return keep(std::move(piece));
  // Without blending the picture's own pixels land on the target as they are.
  SDL_SetTextureBlendMode(src.get(), SDL_BLENDMODE_NONE);
  const SDL_FRect dst{static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(w), static_cast<float>(h)};
  if (turned) {
    const SDL_FPoint pivot{0, 0};
    SDL_RenderCopyExF(r.get(), src.get(), nullptr, &dst, degrees, &pivot, SDL_FLIP_NONE);
    // SDL queues draw commands; until the flush the target may lack the pixels that
    // modulateAlpha() and finish() read.
    SDL_RenderFlush(r.get());
    if (alphaMod != 255) modulateAlpha(*target, alphaMod);
  } else {
    // The same scaling loop that a modulated copy would take, so the same pixels are picked.
    SDL_SetTextureAlphaMod(src.get(), alphaMod);
    SDL_RenderCopyF(r.get(), src.get(), nullptr, &dst);
    SDL_RenderFlush(r.get());
  }
  if (!finish(piece, *target)) return keep(std::move(piece));
  // The box's top-left corner sits at (ox, oy) in the target, so the negative offset puts it back
  // on the draw's origin.
  piece.dx = -ox;
  piece.dy = -oy;
  piece.w = tw;
  piece.h = th;
  return keep(std::move(piece));
}

const PreparedArt::Piece* PreparedArt::box(const std::string& key, int w, int h,
                                           const std::function<void(SDL_Renderer*)>& paint) {
  // Boxes and pictures share one index, so a box key must differ from every picture key.
  key_.assign(key);
  if (Entry* e = find()) return e->piece.made() ? &e->piece : nullptr;
  if (!wanted()) return nullptr;
  Piece piece;
  SurfacePtr target = w > 0 && h > 0 ? transparentTarget(w, h) : nullptr;
  RendererPtr r(target ? SDL_CreateSoftwareRenderer(target.get()) : nullptr);
  if (!r) return keep(std::move(piece));
  // Runs only when the piece is made, so whatever changes the drawing must be part of the key.
  paint(r.get());
  SDL_RenderFlush(r.get());
  if (!finish(piece, *target)) return keep(std::move(piece));
  piece.w = w;
  piece.h = h;
  return keep(std::move(piece));
}

}  // namespace zorbel::engine::sdl

// The painter that draws the display tree with one SDL renderer and keeps its textures.
#pragma once
#include <algorithm>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/display/canvas.hpp"
#include "engine/sdl/compositor.hpp"
#include "engine/sdl/sdl_fonts.hpp"
#include "engine/sdl/sdl_handles.hpp"
#include "engine/sdl/sdl_prepared.hpp"

namespace zorbel::engine {
class Assets;
class Stage;
class Image;
}  // namespace zorbel::engine

namespace zorbel::engine::sdl {

// Draws the display tree with one SDL renderer and keeps that renderer's textures.
class Painter final : public Canvas {
 public:
  // A software renderer's `target` surface, when given and of a kind pixman draws into,
  // is drawn with the compositor instead of the renderer's own loops.
  Painter(SDL_Renderer* renderer, const Assets& assets, Fonts& fonts, SDL_Surface* target = nullptr);
  ~Painter() override;
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears the target and draws the whole stage stretched to pixelsW x pixelsH.
  void drawStage(const Stage& stage, int pixelsW, int pixelsH);
  // Brings the screen bounds of what changed up to date for a pixelsW x pixelsH frame and
  // returns the boxes that must be drawn again (the whole frame when `full`).
  const std::vector<SDL_Rect>& damage(Stage& stage, int pixelsW, int pixelsH, bool full);
  // Draws the stage inside the boxes (which do not overlap) as a full redraw shows it there;
  // pixels outside them may be overwritten with anything (a straight stretch is never
  // clipped, because SDL samples a clipped stretch differently), so the target is a scratch.
  void drawBoxes(const Stage& stage, const std::vector<SDL_Rect>& boxes);
  // What of a damaged box is left to draw under an opaque cover drawn after it that did
  // not change: the box less a side the cover hides whole, nothing when it hides it all.
  static ScreenBox trimUnder(ScreenBox box, const ScreenBox& cover);
  // Damage boxes of more than this share of the frame are drawn as one full frame.
  static constexpr double kFullShare = 0.6;
  // Decodes and prepares what the stage would draw at the last frame's size, drawing nothing.
  void prepare(const Stage& stage);
  // Decodes these pictures at the last frame's scale.
  void prepare(const std::vector<std::string>& files);
  // Drops every texture (the renderer lost them).
  void forgetTextures();
  // Whether frames are composited with pixman.
  bool compositing() const { return compositor_ != nullptr; }
  // Groups marked baked are baked anew at every draw instead of from kept pictures: a check
  // frame or a screenshot shows what the tree holds now, whatever was kept.
  void setFreshLayers(bool fresh) { freshLayers_ = fresh; }
  // Bytes of the baked pictures kept now, and of the prepared pieces and sprites.
  std::size_t layerBytes() const;
  std::size_t preparedBytes() const { return prepared_.bytes() + sprites_.bytes(); }
  // Bytes of prepared art, and apart of baked pictures, kept for a frame of `screen` bytes:
  // a full play frame draws up to 0.9 of a screen of the one and 2.6 of the other.
  static std::size_t limitFor(std::size_t screen, double screens) {
    return std::max(kMinKeptBytes, static_cast<std::size_t>(static_cast<double>(screen) * screens));
  }
  static constexpr double kPreparedScreens = 2;
  static constexpr double kLayerScreens = 4;
  static constexpr std::size_t kMinKeptBytes = 1u << 20;
  // A tighter limit on both (a test's).
  void setKeptLimit(std::size_t prepared, std::size_t layers) {
    prepared_.setLimit(prepared);
    layerLimit_ = layers;
  }
  // A baked picture holds at most this many pixels; a bigger group is drawn in its parts.
  static constexpr long kMaxLayerPixels = 4096L * 4096L;

  Point pixelsPerUnit() const override { return {screen_.a, screen_.d}; }
  void image(const std::string& file, const Affine& world, double w, double h, double alpha, Color tint,
             BlendMode blend) override;
  void imagePart(const std::string& file, double sx, double sy, double sw, double sh, const Affine& world, double w,
                 double h, double alpha, Color tint) override;
  void rect(const Affine& world, double w, double h, Color top, Color bottom, double radius, double alpha,
            Color stroke, double strokeWidth) override;
  void text(const std::string& text, const std::string& font, double size, Color color, bool embossed,
            const Affine& world, double alpha) override;

  // Lines of text kept as textures, and screens of their bytes; the least recently drawn go
  // first (past the bytes, not one of the last two frames): a clock or new questions bring
  // new lines all the time, and a screen's lines cover less than the screen.
  static constexpr std::size_t kTextCacheSize = 512;
  static constexpr double kTextScreens = 1;
  std::size_t textBytes() const { return textBytes_; }

 private:
  struct ImageTexture {
    TexturePtr texture;  // the renderer's; null when compositing or when the file could not be loaded
    Picture picture;     // the compositor's
    int w = 0, h = 0;
    bool opaque = false;
    std::vector<bool> solid;  // a pixel's alpha is 255, row by row (for parts of sheets)
    std::unordered_map<std::uint64_t, bool> solidParts;
    bool loaded() const { return texture || picture; }
  };
  struct TextTexture {
    std::string key;
    TexturePtr texture;
    Picture picture;
    int w = 0, h = 0;
    std::size_t bytes = 0;
    std::uint64_t frame = 0;  // last drawn in
    bool loaded() const { return texture || picture; }
  };

  // Row spans; a span that continues the same one of the row above grows its rectangle.
  class RowSpans {
   public:
    void clear() {
      rects_.clear();
      open_.clear();
      next_.clear();
    }
    void add(int x0, int x1, int y) {
      if (x1 <= x0) return;
      for (std::size_t i : open_) {
        SDL_Rect& r = rects_[i];
        if (r.x == x0 && r.w == x1 - x0 && r.y + r.h == y) {
          ++r.h;
          next_.push_back(i);
          return;
        }
      }
      next_.push_back(rects_.size());
      rects_.push_back(SDL_Rect{x0, y, x1 - x0, 1});
    }
    void endRow() {
      open_.swap(next_);
      next_.clear();
    }
    const std::vector<SDL_Rect>& rects() const { return rects_; }

   private:
    std::vector<SDL_Rect> rects_;
    std::vector<std::size_t> open_, next_;
  };

  void drawNode(const DisplayObject& node, const Affine& parentWorld, double parentAlpha);
  // A group marked baked drawn as one copy of its picture, baked first when it is missing or
  // out of date; false when it must be drawn in its parts.
  bool drawBaked(const DisplayObject& node, const Affine& world, double alpha);
  // Updates screen bounds under `node` and adds what changed to damage_.
  void track(DisplayObject& node, const Affine& parentWorld, double parentAlpha, bool forced, bool hidden);
  // Numbers an unchanged subtree in drawing order and takes what it hides.
  void gather(DisplayObject& node);
  // Drops or trims damage that lies under something drawn later that did not change.
  void cullHidden();
  // Whether a part of a sheet is opaque in every pixel.
  bool solidPart(ImageTexture& tex, const SDL_Rect& part);
  void addOpaque(const ScreenBox& b);
  // The pixels a leaf draws, found by drawing it without touching the target.
  ScreenBox measure(const DisplayObject& leaf, const Affine& parentWorld, double parentAlpha, ScreenBox& opaque);
  void addMeasured(const Affine& m, double w, double h);
  // Drawing damage boxes: whether `b` meets one, and the ones the box (0,0)-(w,h) of `m` meets.
  bool inBoxes(const ScreenBox& b) const;
  const std::vector<SDL_Rect>& boxesHit(const Affine& m, double w, double h);
  void fillShape(const Affine& world, const Affine& m, double w, double h, Color top, Color bottom, double radius,
                 double alpha, Color stroke, double strokeWidth, SDL_BlendMode mode);
  void setScreen(int pixelsW, int pixelsH);
  void drawImageNode(const Image& node, const Affine& world, double alpha);
  ImageTexture& imageTexture(const std::string& file);
  // The file drawn for an asset name at the current content scale.
  const std::string& drawnFile(const std::string& file);
  // A node marked prepared drawn from art made for its geometry; false when it must be drawn directly.
  bool drawPrepared(const DisplayObject& node, const Affine& world, double alpha);
  const TextTexture* textTexture(const std::string& text, const std::string& font, int pixels);
  void placeholder(const Affine& world, double w, double h, double alpha);
  // Fills an upright box as rectangles of pixel rows; false when `m` turns or mirrors it.
  bool fillRows(const Affine& m, double w, double h, Color top, Color bottom, double radius, double alpha,
                Color stroke, double strokeWidth, SDL_BlendMode mode);
  void fillBox(const Affine& world, double w, double h, Color top, Color bottom, double radius, double alpha,
               Color stroke, double strokeWidth, SDL_BlendMode mode);
  void drawText(const std::string& text, const std::string& font, double size, Color color, bool embossed,
                const Affine& world, double alpha, SDL_BlendMode mode);
  // Copies (part of) a texture, or the compositor's picture, onto the box (0,0)-(w,h) of
  // `world`, ignoring shear.
  void copy(SDL_Texture* texture, const Picture* picture, const SDL_Rect* source, const Affine& world, double w,
            double h, double alpha, Color tint, SDL_BlendMode mode, bool opaque);
  // Rectangles in one colour, on the frame (through the compositor when it draws) or the
  // renderer's current target.
  void fillRects(const SDL_Rect* rects, int n, SDL_Color c, SDL_BlendMode mode);

  SDL_Renderer* renderer_;
  std::unique_ptr<Compositor> compositor_;
  bool preparing_ = false;  // drawing into a prepared piece through the renderer
  const Assets& assets_;
  Fonts& fonts_;
  Affine screen_;  // content to pixels
  double pixelScale_ = 1;
  bool smooth_ = false;  // linear filtering when scaling pictures
  // The software renderer fills triangles slowly: upright boxes are filled row by row.
  bool software_ = false;
  std::unordered_map<std::string, std::string> resolved_;  // asset name to the file drawn
  double resolvedScale_ = 0;
  std::unordered_map<std::string, ImageTexture> images_;  // by the file drawn
  std::list<TextTexture> textOrder_;  // most recently used first
  std::unordered_map<std::string, std::list<TextTexture>::iterator> texts_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<Point> outer_, inner_;
  RowSpans spans_;
  // Incremental drawing: the frame size the bounds were measured for, what must be drawn
  // again, and while drawing them, the boxes.
  int frameW_ = 0, frameH_ = 0;
  struct Damage {
    ScreenBox box;
    int order;       // of the node in drawing order
    bool cullable;   // what children taken out covered is not: their order is gone
  };
  struct Cover {
    ScreenBox box;
    int order;
    bool still;  // the node did not change this frame
  };
  std::vector<Damage> damaged_;
  // Every opaque box of this frame: a leaf wholly inside one drawn after it is not drawn
  // at all, and damage under one that did not change is trimmed.
  std::vector<Cover> covers_;
  bool hiddenLater(const DisplayObject& leaf) const;
  int order_ = 0;
  std::vector<ScreenBox> boxes_;
  std::vector<SDL_Rect> damage_;
  bool measuring_ = false;
  ScreenBox measured_;
  ScreenBox measuredOpaque_;
  bool culling_ = false;
  std::vector<ScreenBox> cullBoxes_;
  ScreenBox cullAll_;
  std::vector<SDL_Rect> hits_;
  PreparedArt prepared_;
  // Turned pictures (particles) prepared at their pixel size and at turns a few degrees
  // apart, then copied 1:1 with their opacity and tint: a spinning, shrinking particle
  // visits a few thousand of them, made once each.
  PreparedArt sprites_;
  static constexpr double kSpriteTurnStep = 8;
  // Above this many pixels across, sprite sizes go in steps of two.
  static constexpr int kSpriteExactSize = 16;
  static constexpr std::size_t kMaxSprites = 3072;
  static constexpr std::size_t kMaxSpriteBytes = 3u << 20;
  // Bigger pictures are few (smoke) and drawn directly: their sprites would hold the memory.
  static constexpr long kMaxSpritePixels = 40L * 40L;
  // A turned picture drawn (or measured) from the sprites; false when it must be drawn directly.
  bool drawSprite(ImageTexture& tex, const std::string& file, const Affine& world, double w, double h, double alpha,
                  Color tint, BlendMode blend);
  // Straight stretches of sheet parts at their drawn pixel size (software only). A stretch
  // that is modulated or unblended gives the very pixels of its stretched copy drawn 1:1;
  // an unmodulated blended one does not (SDL blends it in another loop), so it is not used there.
  struct Stretch {
    TexturePtr texture;
    int seen = 0;
  };
  SDL_Texture* stretched(SDL_Texture* texture, const SDL_Rect& source, int w, int h);
  std::unordered_map<std::string, Stretch> stretches_;
  std::string stretchKey_;
  long stretchPixels_ = 0;  // held in the stretches
  // Past either, the set is made again as it is drawn (a window zooming in leaves many sizes).
  static constexpr std::size_t kMaxStretches = 512;
  static constexpr long kMaxStretchPixels = 4L * 1024 * 1024;
  std::string boxKey_;
  // A baked group's picture, made for one content version and one pixel map of the group
  // (moves by whole pixels keep it).
  struct Layer {
    std::weak_ptr<void> life;  // the group's
    std::uint64_t version = 0;
    double shown = 1;  // the opacity it was baked at
    double a = 0, b = 0, c = 0, d = 0;  // the group's pixel map, but for its place
    double ox = 0, oy = 0;              // where that map put the group's origin
    ScreenBox whole;  // what the subtree covers, in pixels at the time
    ScreenBox box;    // the part of it in the frame: the picture's pixels
    Picture picture;
    bool failed = false;  // could not be made: drawn in parts until the key changes
    std::uint64_t frame = 0;  // last drawn in
  };
  std::unordered_map<const DisplayObject*, Layer> layers_;
  bool freshLayers_ = false;
  bool baking_ = false;
  bool bakeMissed_ = false;  // something in the bake could only be drawn by the renderer
  void forgetGoneLayers();
  // A frame begins: the prepared art and the baked pictures count what it draws.
  void nextFrame();
  std::uint64_t frame_ = 0;
  std::size_t layerLimit_ = kMinKeptBytes;
  std::size_t textLimit_ = kMinKeptBytes;
  std::size_t textBytes_ = 0;
  bool toldOverflow_ = false;
  // A sliding group is drawn at its resting place with the screen map moved by whole pixels;
  // baked pictures inside are placed by the pixels alone, as they were baked at rest.
  struct Slide {
    Affine world;  // the group's at its resting place
    int dx = 0, dy = 0;
  };
  std::optional<Slide> slideOf(const DisplayObject& node, const Affine& parentWorld) const;
  // Moves the screen map by a slide's pixels until it ends.
  class SlideScope {
   public:
    SlideScope(Painter& p, const Slide& s);
    ~SlideScope();
    SlideScope(const SlideScope&) = delete;
    SlideScope& operator=(const SlideScope&) = delete;

   private:
    Painter& p_;
    Affine screen_;
    bool sliding_;
    int x_, y_;
  };
  const Affine& restScreen() const { return sliding_ ? slideBase_ : screen_; }
  bool sliding_ = false;
  Affine slideBase_;             // the screen map outside every slide
  int slideX_ = 0, slideY_ = 0;  // the pixels the slides add to it
  void drawPlaced(const DisplayObject& node, const Affine& world, double alpha);
  // Bakes the pictures of the baked groups that show, where they are, placing nothing.
  void bakeLayers(const DisplayObject& node, const Affine& parentWorld, double parentAlpha);
  bool placing_ = true;  // a baked picture goes onto the frame once made
  int pixelsW_ = 0, pixelsH_ = 0;  // the target's size when the prepared art was made
};

}  // namespace zorbel::engine::sdl

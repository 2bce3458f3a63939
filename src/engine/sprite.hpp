// Frame animations and the animator that steps them each frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/display/image.hpp"
#include "engine/frame_listeners.hpp"

namespace zorbel::engine {

struct SpriteFrame {
  std::string file;
  bool missing = false;
};

// A frame animation: an image that shows its frames in turn. All frames share one size.
class Sprite : public Image {
 public:
  // Frames shown per second at speed factor 1. At 30 the spinning cubes flashed 3.5 times a
  // second over much of the top row; at 24 no part of the screen flashes more than three.
  static constexpr double kBaseFramesPerSecond = 24;

  // Shows the first frame, not playing; `frames` must not be empty.
  Sprite(std::vector<SpriteFrame> frames, double w, double h);

  std::size_t frameCount() const { return frames_.size(); }
  const std::vector<SpriteFrame>& frames() const { return frames_; }
  // The index of the frame shown, from 0.
  std::size_t frame() const { return current_; }

  // A fraction of the base rate; 0 holds the frame shown.
  void setSpeed(double factor) { speed_ = factor; }
  double speed() const { return speed_; }

  // Plays frames first..last (indices from 0, both included, held to the list) `repeats`
  // times over, 0 without end, starting at `first` now.
  void play(std::size_t first, std::size_t last, int repeats = 0);
  // Plays every frame `repeats` times over, 0 without end.
  void playAll(int repeats = 0) { play(0, frames_.size() - 1, repeats); }
  // Holds the frame shown.
  void stop() { playing_ = false; }
  bool playing() const { return playing_; }

  // When set, the sprite leaves its parent once a range played a finite number of times ends.
  void setRemoveAtEnd(bool remove) { removeAtEnd_ = remove; }
  bool removeAtEnd() const { return removeAtEnd_; }

  // Moves the animation on by dtMs; true when a finitely repeated range has just ended.
  bool advance(double dtMs);

 private:
  void show(std::size_t index);

  std::vector<SpriteFrame> frames_;
  std::size_t current_ = 0;
  std::size_t first_ = 0, last_ = 0;
  std::uint64_t shown_ = 0;  // frame steps taken since play()
  int repeats_ = 0;
  double speed_ = 1;
  double elapsedMs_ = 0;
  bool playing_ = false;
  bool removeAtEnd_ = false;
};

// Steps every live sprite once a frame through one frame listener, which exists only
// while there are sprites. Sprites are held weakly: a destroyed one is simply dropped.
// Removals at the end of a range wait until the pass over the sprites is done.
class SpriteAnimator {
 public:
  SpriteAnimator(FrameListeners& frames, const Assets& assets) : frames_(frames), assets_(assets) {}
  ~SpriteAnimator();
  SpriteAnimator(const SpriteAnimator&) = delete;
  SpriteAnimator& operator=(const SpriteAnimator&) = delete;

  // A sprite of these frame files at the first file's own size (a missing one is
  // reported once and drawn as a placeholder), already being stepped.
  std::unique_ptr<Sprite> newSprite(const std::vector<std::string>& files);
  // The same, stretched to w x h content units.
  std::unique_ptr<Sprite> newSprite(const std::vector<std::string>& files, double w, double h);
  // Steps a sprite made elsewhere; one already stepped is not added twice.
  void add(Sprite& sprite);

  // Steps every sprite by dtMs, then removes those whose range has ended and that ask for it.
  void step(double dtMs);
  // Sprites still alive and stepped.
  std::size_t liveCount() const;

 private:
  struct Entry {
    Sprite* sprite;
    std::weak_ptr<void> life;
  };
  std::unique_ptr<Sprite> make(const std::vector<std::string>& files, double w, double h);
  void prune();

  FrameListeners& frames_;
  const Assets& assets_;
  std::vector<Entry> entries_;
  ListenerHandle listener_;
};

}  // namespace zorbel::engine

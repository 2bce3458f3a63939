// Frame animations: frame steps, loops and removal at the end.
#include "engine/sprite.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/group.hpp"

namespace zorbel::engine {

namespace {

// An empty list would leave nothing to show; one placeholder frame stands in.
std::vector<SpriteFrame> atLeastOne(std::vector<SpriteFrame> frames) {
  // Keeps frames_ non-empty, which the size() - 1 in play and the indexing in show rely on.
  if (frames.empty()) frames.push_back(SpriteFrame{"", true});
  return frames;
}

}  // namespace

Sprite::Sprite(std::vector<SpriteFrame> frames, double w, double h)
    : Image(NodeKind::Sprite, "", w, h, true), frames_(atLeastOne(std::move(frames))) {
  show(0);
}

// The index is not checked; callers keep it within frames_.
void Sprite::show(std::size_t index) {
  current_ = index;
  setFile(frames_[index].file, frames_[index].missing);
}

// Out-of-range frames are clamped: with 4 frames, play(2, 9, 0) loops over 2 and 3. A repeat count
// of zero or less loops until play is called again.
void Sprite::play(std::size_t first, std::size_t last, int repeats) {
  const std::size_t end = frames_.size() - 1;
  first_ = std::min(first, end);
  last_ = std::clamp(last, first_, end);
  repeats_ = std::max(repeats, 0);
  shown_ = 0;
  elapsedMs_ = 0;
  playing_ = true;
  show(first_);
}

// Returns true just once per finite play, on the step that ends it; step uses that to remove the
// sprite.
bool Sprite::advance(double dtMs) {
  if (!playing_ || speed_ <= 0 || !std::isfinite(dtMs) || dtMs <= 0) return false;
  const double interval = 1000.0 / (kBaseFramesPerSecond * speed_);
  elapsedMs_ += dtMs;
  if (elapsedMs_ < interval) return false;
  const double steps = std::floor(elapsedMs_ / interval);
  // The remainder carries over, so uneven frame times do not slow the animation: at a 50 ms
  // interval, 120 ms gives 2 steps and leaves 20 ms.
  elapsedMs_ -= steps * interval;
  const std::uint64_t length = last_ - first_ + 1;
  if (repeats_ > 0) {
    const std::uint64_t total = length * static_cast<std::uint64_t>(repeats_);
    // Each frame is shown for one whole interval, the last one included.
    if (steps >= static_cast<double>(total - shown_)) {
      shown_ = total;
      playing_ = false;
      show(last_);
      return true;
    }
    // The check above keeps steps below what is left, so the cast cannot overflow.
    shown_ += static_cast<std::uint64_t>(steps);
  } else {
    // Whole turns of the range change nothing, so a huge step stays cheap.
    shown_ = (shown_ + static_cast<std::uint64_t>(std::fmod(steps, static_cast<double>(length)))) % length;
  }
  // For a range starting at 2 with 3 frames, shown_ = 4 gives frame 2 + 1 = 3.
  show(first_ + static_cast<std::size_t>(shown_ % length));
  return false;
}

SpriteAnimator::~SpriteAnimator() {
  // The listener captures this, so it must not outlive the animator.
  if (listener_) frames_.remove(listener_);
}

std::unique_ptr<Sprite> SpriteAnimator::make(const std::vector<std::string>& files, double w, double h) {
  std::vector<SpriteFrame> frames;
  frames.reserve(files.size());
  for (const auto& f : files) {
    const bool missing = !assets_.imageSize(f).has_value();
    if (missing) assets_.reportMissing(f);
    frames.push_back(SpriteFrame{f, missing});
  }
  // The caller owns the sprite; the animator keeps a bare pointer and a life token that tells when
  // it is gone.
  auto sprite = std::make_unique<Sprite>(std::move(frames), w, h);
  add(*sprite);
  return sprite;
}

std::unique_ptr<Sprite> SpriteAnimator::newSprite(const std::vector<std::string>& files) {
  // Used when the list is empty or the first image has no known size.
  double w = 32, h = 32;
  if (!files.empty())
    if (auto size = assets_.imageSize(files.front())) {
      w = size->first;
      h = size->second;
    }
  return make(files, w, h);
}

std::unique_ptr<Sprite> SpriteAnimator::newSprite(const std::vector<std::string>& files, double w, double h) {
  return make(files, w, h);
}

void SpriteAnimator::add(Sprite& sprite) {
  for (const auto& e : entries_)
    if (e.sprite == &sprite && !e.life.expired()) return;
  entries_.push_back(Entry{&sprite, sprite.lifeToken()});
  if (!listener_) listener_ = frames_.add([this](double dtMs) { step(dtMs); });
}

void SpriteAnimator::step(double dtMs) {
  std::vector<Entry> ended;
  for (const auto& e : entries_) {
    if (e.life.expired()) continue;
    if (e.sprite->advance(dtMs) && e.sprite->removeAtEnd()) ended.push_back(e);
  }
  // After the pass, so no sprite goes while the list is walked.
  for (const auto& e : ended) {
    // Removing an earlier sprite may have ended this one too, so its token is checked again before
    // the pointer is used.
    if (e.life.expired()) continue;
    if (Group* parent = e.sprite->parent()) parent->remove(*e.sprite);
  }
  prune();
}

void SpriteAnimator::prune() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.life.expired(); }),
                 entries_.end());
  // With nothing left to animate the frame listener goes as well; add registers it again.
  if (entries_.empty() && listener_) {
    frames_.remove(listener_);
    listener_ = {};
  }
}

std::size_t SpriteAnimator::liveCount() const {
  // Dead entries stay until the next prune, so they are skipped here.
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.life.expired(); }));
}

}  // namespace zorbel::engine

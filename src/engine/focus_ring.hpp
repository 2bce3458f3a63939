// The keyboard's place on the screen: which control Return would press, and the ring around it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/affine.hpp"

namespace zorbel::engine {

class Stage;
class Group;
class Rect;
class DisplayObject;

// Something a tap could press: its name (as `state` shows it), its box in content units,
// and the node a tap at its centre must reach (something in front hides it from the keys).
struct FocusTarget {
  std::string name;
  double x = 0, y = 0, w = 0, h = 0;  // top-left and size
  const DisplayObject* node = nullptr;
  Point centre() const { return {x + w / 2, y + h / 2}; }
};

// Moves over what the sources offer with the arrow keys and Tab; the ring is drawn only
// once a key has been used and hides on the next touch, as desktop games do.
class FocusRing {
 public:
  using Source = std::function<void(std::vector<FocusTarget>& out)>;
  enum class Move { Up, Down, Left, Right, Next, Previous };

  explicit FocusRing(Stage& stage);

  // Adds a source of targets, asked every time the targets are needed, for as long as
  // `owner` lives.
  void addSource(std::weak_ptr<void> owner, Source source) {
    sources_.push_back({std::move(owner), std::move(source)});
  }
  // The targets a tap reaches now, in reading order (top to bottom, then left to right).
  std::vector<FocusTarget> targets() const;

  // Shows the ring and moves it; with nothing focused yet, only puts it on the first target.
  void move(Move m);
  // The focused target, while it can still be reached.
  std::optional<FocusTarget> current() const;
  // Shows the ring on the current target (or the first), without moving it.
  void reveal();
  // Hides the ring; the focus stays where it was for the next key.
  void hide();
  bool shown() const { return shown_; }
  // Puts the ring on its target as things move; nothing while it is hidden.
  void follow();

 private:
  std::optional<FocusTarget> find(const std::vector<FocusTarget>& all) const;
  void place(const std::optional<FocusTarget>& t);

  Stage& stage_;
  struct Owned {
    std::weak_ptr<void> owner;
    Source source;
  };
  mutable std::vector<Owned> sources_;
  std::string focused_;
  bool shown_ = false;
  Group* ring_ = nullptr;
  Rect* outer_ = nullptr;
  Rect* inner_ = nullptr;
};

// The target a move leads to from `from` among `all` (reading order), or nothing.
std::optional<std::size_t> nextFocus(const std::vector<FocusTarget>& all, std::optional<std::size_t> from,
                                     FocusRing::Move m);

}  // namespace zorbel::engine

// The keyboard's place on the screen: which control Return would press, and the ring around it.
#pragma once
#include <functional>
#include <map>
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
  // Set for a control that holds a value: Left and Right step it (-1, +1) instead of moving.
  std::function<void(int)> adjust{};
  Point centre() const { return {x + w / 2, y + h / 2}; }
};

// A window, an alert or an advert that holds the keys while it is open and front-most:
// the ring reaches only what is drawn at or in front of its node.
struct FocusFront {
  std::string name;  // unique among the fronts open at one time
  const DisplayObject* node = nullptr;
};

// Moves over what the sources offer with the arrow keys and Tab; the ring is drawn only
// once a key has been used and hides on the next touch, as desktop games do. While a front
// is open the ring stays at or in front of it, as a modal dialog keeps a desktop's focus.
class FocusRing {
 public:
  using Source = std::function<void(std::vector<FocusTarget>& out)>;
  using FrontSource = std::function<void(std::vector<FocusFront>& out)>;
  enum class Move { Up, Down, Left, Right, Next, Previous };

  explicit FocusRing(Stage& stage);

  // Adds a source of targets, asked every time the targets are needed, for as long as
  // `owner` lives.
  void addSource(std::weak_ptr<void> owner, Source source) {
    sources_.push_back({std::move(owner), std::move(source)});
  }
  // Adds a source of the fronts open now, in any order, for as long as `owner` lives.
  void addFronts(std::weak_ptr<void> owner, FrontSource source) {
    fronts_.push_back({std::move(owner), std::move(source)});
  }
  // The targets a tap reaches now, in reading order (top to bottom, then left to right);
  // with a front open, only those drawn at or in front of it.
  std::vector<FocusTarget> targets() const;
  // The front-most open front, or nothing.
  std::optional<FocusFront> front() const;

  // Shows the ring and moves it; with nothing focused yet, only puts it on the first target.
  void move(Move m);
  // The focused target, while it can still be reached.
  std::optional<FocusTarget> current();
  // Shows the ring on the current target (or the first), without moving it.
  void reveal();
  // Hides the ring; the focus stays where it was for the next key.
  void hide();
  bool shown() const { return shown_; }
  // Puts the ring on its target as things move; nothing while it is hidden.
  void follow();
  // Follows the fronts: one that opens takes the focus to its first control, one that closes
  // gives it back to what had it when that front opened (else to the first control of the
  // front now). A change that `byKey` did not make hides the ring: the player has not seen
  // where it went, so the next key only shows it.
  void sync(bool byKey);

 private:
  // A front as the ring saw it: its name, and its node's life to tell a rebuilt one apart.
  struct Seen {
    std::string name;
    std::weak_ptr<void> life;
    bool same(const Seen& o) const;
  };
  struct Candidates;
  Candidates gather() const;
  std::optional<FocusTarget> find(const std::vector<FocusTarget>& all) const;
  void place(const std::optional<FocusTarget>& t);

  Stage& stage_;
  struct Owned {
    std::weak_ptr<void> owner;
    Source source;
  };
  struct OwnedFronts {
    std::weak_ptr<void> owner;
    FrontSource source;
  };
  mutable std::vector<Owned> sources_;
  mutable std::vector<OwnedFronts> fronts_;
  std::string focused_;
  bool shown_ = false;
  // The fronts open at the last sync, the front-most of them, and the focus each took over.
  std::vector<Seen> open_;
  Seen front_;
  std::map<std::string, std::string> openedFrom_;
  Group* ring_ = nullptr;
  std::vector<Rect*> outlines_;
};

// The target a move leads to from `from` among `all` (reading order), or nothing.
std::optional<std::size_t> nextFocus(const std::vector<FocusTarget>& all, std::optional<std::size_t> from,
                                     FocusRing::Move m);

// Whether `a` is drawn after `b` in the tree they share: inside it or in front of it.
bool drawnAfter(const DisplayObject& a, const DisplayObject& b);

}  // namespace zorbel::engine

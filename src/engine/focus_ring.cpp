// Focus movement over the reachable controls and the ring drawn around the focused one.
#include "engine/focus_ring.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"

namespace zorbel::engine {

namespace {

// Targets whose centres lie within this many content units count as one row.
constexpr double kRowSlack = 8;

// Two centres at y 100 and 106 are within the slack, so x decides between them; at 100 and 110 the
// upper one comes first.
bool readingOrder(const FocusTarget& a, const FocusTarget& b) {
  const Point ca = a.centre(), cb = b.centre();
  if (std::fabs(ca.y - cb.y) > kRowSlack) return ca.y < cb.y;
  return ca.x < cb.x;
}

}  // namespace

// Works on indexes into `all` alone and touches no ring state. Next and Previous wrap around the
// list; the arrow moves search by position and stop at the edge.
std::optional<std::size_t> nextFocus(const std::vector<FocusTarget>& all, std::optional<std::size_t> from,
                                     FocusRing::Move m) {
  if (all.empty()) return std::nullopt;
  // Without a usable start, Previous enters the list at its end and any other move at its
  // beginning.
  if (!from || *from >= all.size()) return m == FocusRing::Move::Previous ? all.size() - 1 : 0;
  const std::size_t i = *from;
  if (m == FocusRing::Move::Next) return (i + 1) % all.size();
  // Adding the size first keeps the unsigned index from going below zero: with three targets,
  // index 0 gives (0 + 3 - 1) % 3 = 2.
  if (m == FocusRing::Move::Previous) return (i + all.size() - 1) % all.size();
  // The nearest target that lies in the direction, favouring those straight ahead.
  const Point c = all[i].centre();
  std::optional<std::size_t> best;
  double bestScore = std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < all.size(); ++j) {
    if (j == i) continue;
    const Point d = all[j].centre();
    // `ahead` is the distance along the move and is positive when the candidate lies that way;
    // `aside` is the offset across it, whose sign does not matter.
    double ahead = 0, aside = 0;
    switch (m) {
      case FocusRing::Move::Up: ahead = c.y - d.y, aside = d.x - c.x; break;
      case FocusRing::Move::Down: ahead = d.y - c.y, aside = d.x - c.x; break;
      case FocusRing::Move::Left: ahead = c.x - d.x, aside = d.y - c.y; break;
      case FocusRing::Move::Right: ahead = d.x - c.x, aside = d.y - c.y; break;
      default: break;
    }
    // A candidate level with the start or behind it is no choice for this direction.
    if (ahead <= 1) continue;
    // Sideways distance costs double: a target 40 ahead in line scores 40, while one 20 ahead and
    // 15 aside scores 50 and loses.
    const double score = ahead + 2 * std::fabs(aside);
    if (score < bestScore) bestScore = score, best = j;
  }
  // With nothing in that direction the focus stays where it is.
  return best ? best : from;
}

// The ring is built once, hidden, and handed to the stage's root. The raw pointers kept here do
// not own the nodes, so they hold only while the group stays on the stage.
FocusRing::FocusRing(Stage& stage) : stage_(stage) {
  auto ring = std::make_unique<Group>();
  ring->setName("focus");
  ring->setVisible(false);
  auto outer = std::make_unique<Rect>(0, 0);
  auto inner = std::make_unique<Rect>(0, 0);
  for (Rect* r : {outer.get(), inner.get()}) {
    r->setAnchor(0, 0);
    r->setFill(Color{0, 0, 0, 0});
    r->setCornerRadius(5);
  }
  // A light ring inside a dark one reads on any background.
  outer->setStroke(Color{20, 20, 40, 230}, 4);
  inner->setStroke(Color{255, 214, 64, 255}, 2);
  outer_ = &ring->insert(std::move(outer));
  inner_ = &ring->insert(std::move(inner));
  ring_ = &stage.root().insert(std::move(ring));
}

std::vector<FocusTarget> FocusRing::targets() const {
  std::vector<FocusTarget> all;
  // A source may use what its owner holds, so those whose owner has gone are dropped before any is
  // called. This is why `sources_` is mutable.
  std::erase_if(sources_, [](const Owned& o) { return o.owner.expired(); });
  // The loop runs over a copy, so a source that adds another source does not disturb it.
  for (const auto& o : std::vector<Owned>(sources_)) o.source(all);
  // A target without a node is kept untested. Otherwise the walk up the parents lets a hit on
  // something inside the control count as a hit on the control.
  std::erase_if(all, [this](const FocusTarget& t) {
    if (t.node == nullptr) return false;
    const Point c = t.centre();
    for (const DisplayObject* hit = stage_.hitTest(c.x, c.y); hit != nullptr; hit = hit->parent())
      if (hit == t.node) return false;
    return true;
  });
  std::stable_sort(all.begin(), all.end(), readingOrder);
  return all;
}

// The focus is remembered by name because the list is gathered anew each time and indexes shift as
// controls come and go.
std::optional<FocusTarget> FocusRing::find(const std::vector<FocusTarget>& all) const {
  if (focused_.empty()) return std::nullopt;
  for (const auto& t : all)
    if (t.name == focused_) return t;
  return std::nullopt;
}

std::optional<FocusTarget> FocusRing::current() const { return find(targets()); }

void FocusRing::move(Move m) {
  const auto all = targets();
  std::optional<std::size_t> from;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == focused_) from = i;
  // The first key shows where the focus is before it moves anything.
  const bool firstLook = !shown_ && from;
  // Set after `firstLook` has read the old value and before `place`, which makes the ring visible
  // according to it.
  shown_ = true;
  auto to = firstLook ? from : nextFocus(all, from, m);
  focused_ = to ? all[*to].name : std::string();
  place(to ? std::optional<FocusTarget>(all[*to]) : std::nullopt);
}

void FocusRing::reveal() {
  const auto all = targets();
  auto t = find(all);
  if (!t && !all.empty()) t = all.front();
  focused_ = t ? t->name : std::string();
  shown_ = true;
  place(t);
}

void FocusRing::hide() {
  if (!shown_) return;
  shown_ = false;
  ring_->setVisible(false);
}

// The check comes first because finding the current target asks every source and hit-tests the
// stage. If the target cannot be reached, the ring disappears but `shown_` stays set, so it
// returns when the target does.
void FocusRing::follow() {
  if (shown_) place(current());
}

void FocusRing::place(const std::optional<FocusTarget>& t) {
  if (!t) {
    ring_->setVisible(false);
    return;
  }
  // A 100 by 40 control at (10, 20) gets an outer box of 106 by 46 at (7, 17) and an inner one of
  // 104 by 44 at (8, 18).
  constexpr double kGap = 3;
  outer_->setPosition(t->x - kGap, t->y - kGap);
  outer_->setSize(t->w + 2 * kGap, t->h + 2 * kGap);
  inner_->setPosition(t->x - kGap + 1, t->y - kGap + 1);
  inner_->setSize(t->w + 2 * kGap - 2, t->h + 2 * kGap - 2);
  ring_->setVisible(shown_);
}

}  // namespace zorbel::engine

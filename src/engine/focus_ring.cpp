// Focus movement over the reachable controls, the fronts that hold it, and the ring drawn
// around the focused control.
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

bool inside(const DisplayObject& node, const DisplayObject& container) {
  for (const DisplayObject* p = &node; p != nullptr; p = p->parent())
    if (p == &container) return true;
  return false;
}

std::vector<const DisplayObject*> pathFromRoot(const DisplayObject& node) {
  std::vector<const DisplayObject*> path;
  for (const DisplayObject* p = &node; p != nullptr; p = p->parent()) path.push_back(p);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

bool drawnAfter(const DisplayObject& a, const DisplayObject& b) {
  if (&a == &b) return false;
  const auto pa = pathFromRoot(a), pb = pathFromRoot(b);
  if (pa.front() != pb.front()) return false;
  std::size_t i = 0;
  while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
  // A group draws itself before its children.
  if (i == pb.size()) return true;
  if (i == pa.size()) return false;
  const Group& parent = *pa[i]->parent();
  return parent.indexOf(*pa[i]) > parent.indexOf(*pb[i]);
}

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

namespace {

// The ring: a light band between two dark ones, so that one of them stands out on any
// background, light or dark. Offsets from the control's edge outwards, in content units.
constexpr double kRingOut = 6;
constexpr double kDarkBand = 1.5;
constexpr double kLightBand = 3;
constexpr Color kRingDark{16, 18, 40, 255};
constexpr Color kRingLight{255, 255, 255, 255};

}  // namespace

FocusRing::FocusRing(Stage& stage) : stage_(stage) {
  auto ring = std::make_unique<Group>();
  ring->setName("focus");
  ring->setVisible(false);
  auto dark = std::make_unique<Rect>(0, 0);
  dark->setStroke(kRingDark, 2 * kDarkBand + kLightBand);
  auto light = std::make_unique<Rect>(0, 0);
  light->setStroke(kRingLight, kLightBand);
  for (auto* r : {dark.get(), light.get()}) {
    r->setAnchor(0, 0);
    r->setFill(Color{0, 0, 0, 0});
  }
  outlines_.push_back(&ring->insert(std::move(dark)));
  outlines_.push_back(&ring->insert(std::move(light)));
  ring_ = &stage.root().insert(std::move(ring));
}

struct FocusRing::Candidates {
  std::vector<Seen> open;            // the fronts open now
  std::optional<FocusFront> front;   // the front-most of them
  std::vector<FocusTarget> targets;  // what the keys may reach, in reading order, covered or not
};

bool FocusRing::Seen::same(const Seen& o) const {
  // A front built again under the same name is another front.
  return name == o.name && !life.owner_before(o.life) && !o.life.owner_before(life);
}

FocusRing::Candidates FocusRing::gather() const {
  Candidates c;
  std::vector<FocusFront> fronts;
  std::erase_if(fronts_, [](const OwnedFronts& o) { return o.owner.expired(); });
  for (const auto& o : std::vector<OwnedFronts>(fronts_)) o.source(fronts);
  for (const FocusFront& f : fronts) {
    if (f.node == nullptr) continue;
    c.open.push_back(Seen{f.name, f.node->lifeToken()});
    if (!c.front || drawnAfter(*f.node, *c.front->node)) c.front = f;
  }
  std::erase_if(sources_, [](const Owned& o) { return o.owner.expired(); });
  for (const auto& o : std::vector<Owned>(sources_)) o.source(c.targets);
  // What lies behind the front is out of the keys' reach, even where a tap beside it
  // would still find it.
  if (c.front)
    std::erase_if(c.targets, [&](const FocusTarget& t) {
      return t.node != nullptr && t.node != c.front->node && !drawnAfter(*t.node, *c.front->node);
    });
  std::stable_sort(c.targets.begin(), c.targets.end(), readingOrder);
  return c;
}

std::vector<FocusTarget> FocusRing::targets() const {
  std::vector<FocusTarget> all = gather().targets;
  std::erase_if(all, [this](const FocusTarget& t) {
    if (t.node == nullptr) return false;
    const Point c = t.centre();
    for (const DisplayObject* hit = stage_.hitTest(c.x, c.y); hit != nullptr; hit = hit->parent())
      if (hit == t.node) return false;
    return true;
  });
  return all;
}

std::optional<FocusFront> FocusRing::front() const { return gather().front; }

void FocusRing::sync(bool byKey) {
  Candidates c = gather();
  const Seen now = c.front ? Seen{c.front->name, c.front->node->lifeToken()} : Seen{};
  auto has = [](const std::vector<Seen>& all, const Seen& f) {
    return std::any_of(all.begin(), all.end(), [&](const Seen& o) { return o.same(f); });
  };
  auto offered = [&](const std::string& name) {
    return !name.empty() && std::any_of(c.targets.begin(), c.targets.end(),
                                        [&](const FocusTarget& t) { return t.name == name; });
  };
  auto firstOfFront = [&]() -> std::string {
    for (const FocusTarget& t : c.targets)
      if (c.front && t.node != nullptr && inside(*t.node, *c.front->node)) return t.name;
    return c.targets.empty() ? std::string() : c.targets.front().name;
  };
  if (!now.same(front_)) {
    const bool closed = !front_.name.empty() && !has(c.open, front_);
    const bool opened = !now.name.empty() && !has(open_, now);
    const auto from = openedFrom_.find(front_.name);
    const std::string back = closed && from != openedFrom_.end() ? from->second : std::string();
    std::string to;
    if (offered(back)) to = back;
    // Nothing was focused before it opened and the keys are not in use: nothing is now.
    else if (closed && now.name.empty() && back.empty() && !byKey && !shown_) to.clear();
    else if (opened || !offered(focused_)) to = firstOfFront();
    else to = focused_;
    if (opened) openedFrom_[now.name] = focused_;
    focused_ = to;
    front_ = now;
    // The player has not seen the ring go there: the next key shows it before it presses.
    if (!byKey) hide();
  }
  open_ = std::move(c.open);
  std::erase_if(openedFrom_, [&](const auto& kv) {
    return std::none_of(open_.begin(), open_.end(), [&](const Seen& o) { return o.name == kv.first; });
  });
  if (shown_) place(find(targets()));
}

// The focus is remembered by name because the list is gathered anew each time and indexes shift as
// controls come and go.
std::optional<FocusTarget> FocusRing::find(const std::vector<FocusTarget>& all) const {
  if (focused_.empty()) return std::nullopt;
  for (const auto& t : all)
    if (t.name == focused_) return t;
  return std::nullopt;
}

std::optional<FocusTarget> FocusRing::current() {
  sync(false);
  return find(targets());
}

void FocusRing::move(Move m) {
  const auto all = targets();
  const bool wasShown = shown_;
  shown_ = true;
  // Everything covered for a moment (a window fading out over it): the focus waits.
  if (all.empty()) {
    place(std::nullopt);
    return;
  }
  std::optional<std::size_t> from;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == focused_) from = i;
  // The first key shows where the focus is before it moves anything.
  const bool firstLook = !wasShown && from;
  auto to = firstLook ? from : nextFocus(all, from, m);
  focused_ = to ? all[*to].name : std::string();
  place(to ? std::optional<FocusTarget>(all[*to]) : std::nullopt);
}

void FocusRing::reveal() {
  const auto all = targets();
  auto t = find(all);
  if (!t && !all.empty()) t = all.front();
  if (t) focused_ = t->name;
  shown_ = true;
  place(t);
}

void FocusRing::hide() {
  if (!shown_) return;
  shown_ = false;
  ring_->setVisible(false);
}

void FocusRing::follow() { sync(false); }

void FocusRing::place(const std::optional<FocusTarget>& t) {
  if (!t) {
    ring_->setVisible(false);
    return;
  }
  double out = kRingOut, radius = 10;
  for (Rect* r : outlines_) {
    r->setPosition(t->x - out, t->y - out);
    r->setSize(t->w + 2 * out, t->h + 2 * out);
    r->setCornerRadius(radius);
    out -= kDarkBand;
    radius -= kDarkBand;
  }
  ring_->setVisible(shown_);
}

}  // namespace zorbel::engine

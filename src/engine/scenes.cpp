// The scene manager: building requested scenes at a safe point, clean hooks and effects.
#include "engine/scenes.hpp"

#include "engine/display/stage.hpp"

namespace zorbel::engine {

// Maps a name exactly as spelled, case included; an unknown or empty name gives nullopt, which
// leaves the caller to choose a fallback.
std::optional<SceneEffect> sceneEffectFromName(const std::string& name) {
  static const std::map<std::string, SceneEffect> names{
      {"none", SceneEffect::None},       {"fade", SceneEffect::Fade},       {"fromRight", SceneEffect::FromRight},
      {"fromTop", SceneEffect::FromTop}, {"fromLeft", SceneEffect::FromLeft}, {"flip", SceneEffect::Flip}};
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

const char* sceneEffectName(SceneEffect e) {
  switch (e) {
    case SceneEffect::None: return "none";
    case SceneEffect::Fade: return "fade";
    case SceneEffect::FromRight: return "fromRight";
    case SceneEffect::FromTop: return "fromTop";
    case SceneEffect::FromLeft: return "fromLeft";
    case SceneEffect::Flip: return "flip";
  }
  return "none";
}

// view_ is a plain pointer taken from ownedView_, so it still points at the group after takeView()
// has handed the ownership away. From then on the new owner must keep the group alive for as long
// as scenes are built.
SceneManager::SceneManager(Transitions& transitions, Log& log)
    : ownedView_(std::make_unique<Group>()), view_(ownedView_.get()), transitions_(transitions), log_(log) {
  view_->setName("sceneView");
}

SceneManager::~SceneManager() {
  // Scopes first, so nothing of a scene runs while its group goes.
  leaving_.scope.reset();
  current_.scope.reset();
}

// Registering a name again replaces its factory, but a module already made by the old factory
// stays in modules_ and goes on being used.
void SceneManager::registerScene(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

SceneModule* SceneManager::module(const std::string& name) const {
  auto it = modules_.find(name);
  return it == modules_.end() ? nullptr : it->second.get();
}

// pending_ holds one request, so asking for A and then B before the next processPending() builds
// only B. An unknown name is logged and leaves an earlier request standing.
void SceneManager::gotoScene(const std::string& name, SceneEffect effect) {
  if (factories_.count(name) == 0) {
    log_.line("no scene named " + name);
    return;
  }
  pending_ = std::make_pair(name, effect);
}

void SceneManager::processPending() {
  while (pending_) {
    auto [name, effect] = *pending_;
    // Cleared before build() runs, so a gotoScene() made while a scene is being built is kept and
    // handled by the next turn of the loop.
    pending_.reset();
    build(name, effect);
  }
}

void SceneManager::finishLeaving() {
  if (!leaving_.group) return;
  transitions_.cancel(leavingMove_);
  Showing old = std::move(leaving_);
  // Moving a Showing copies its raw group pointer, so leaving_ must be emptied by hand. Doing it
  // before the hook runs makes a nested finishLeaving() return at once instead of cleaning the
  // same screen twice.
  leaving_ = Showing{};
  SceneModule* mod = module(old.name);
  if (old.group->clean) {
    // Run from a copy, so the hook stays alive even if it replaces the group's `clean` while
    // running.
    auto hook = old.group->clean;
    hook();
  } else if (mod != nullptr) {
    mod->clean();
  }
  old.scope.reset();
  view_->remove(*old.group);
}

// The new screen is built and inserted before the old one is cleaned. Going to the scene already
// showing therefore calls newScene() on its module first and the old screen's clean afterwards.
void SceneManager::build(const std::string& name, SceneEffect effect) {
  // A change during a running effect ends that effect at once.
  if (leaving_.group) finishLeaving();
  // The current screen may have been stopped partway through its entrance, so it is put back at
  // rest; otherwise it would start leaving from a half-slid, faded or folded state.
  if (current_.group) {
    transitions_.cancel(enteringMove_);
    current_.group->setPosition(0, 0);
    current_.group->setAlpha(1);
    current_.group->setXScale(1);
    current_.group->setYScale(1);
    current_.group->setVisible(true);
    current_.group->setSlideRest(std::nullopt);
  }

  // The module is made once and kept, so its state lasts between visits. at() finds the factory
  // because gotoScene() accepts registered names only and none is ever removed.
  auto& slot = modules_[name];
  if (!slot) slot = factories_.at(name)();
  auto scope = std::make_unique<Scope>();
  std::unique_ptr<Group> group = slot->newScene(*scope);
  if (!group) group = std::make_unique<Group>();
  Group& incoming = view_->insert(std::move(group));
  if (onBuilt_) onBuilt_(incoming);

  leaving_ = std::move(current_);
  // What the old screen scheduled ends now; only its picture stays for the effect.
  leaving_.scope.reset();
  current_ = Showing{name, &incoming, std::move(scope)};

  // The first scene has nothing to replace, so it appears at once whatever effect was asked for.
  const bool animate = effect != SceneEffect::None && leaving_.group != nullptr;
  if (!animate) {
    finishLeaving();
  } else {
    const double w = Stage::kContentWidth, h = Stage::kContentHeight, ms = kEffectMs;
    Group& out = *leaving_.group;
    auto done = [this] { finishLeaving(); };
    // Both screens rest at the origin; a slide moves them from there by whole pixels.
    auto slide = [&] {
      // slide() is called as an argument, so both rests are set before the entering move is handed
      // over. The function it returns clears only the incoming rest, as the outgoing group is
      // removed at the end.
      incoming.setSlideRest(Point{});
      out.setSlideRest(Point{});
      return [g = &incoming] { g->setSlideRest(std::nullopt); };
    };
    switch (effect) {
      case SceneEffect::Fade:
        incoming.setAlpha(0);
        enteringMove_ = transitions_.to(incoming, Tween{.alpha = 1.0}, ms);
        leavingMove_ = transitions_.to(out, Tween{.alpha = 0.0}, ms, done);
        break;
      case SceneEffect::FromRight:
        incoming.setX(w);
        enteringMove_ = transitions_.to(incoming, Tween{.x = 0.0}, ms, slide());
        leavingMove_ = transitions_.to(out, Tween{.x = -w}, ms, done);
        break;
      case SceneEffect::FromLeft:
        incoming.setX(-w);
        enteringMove_ = transitions_.to(incoming, Tween{.x = 0.0}, ms, slide());
        leavingMove_ = transitions_.to(out, Tween{.x = w}, ms, done);
        break;
      case SceneEffect::FromTop:
        incoming.setY(-h);
        enteringMove_ = transitions_.to(incoming, Tween{.y = 0.0}, ms, slide());
        leavingMove_ = transitions_.to(out, Tween{.y = h}, ms, done);
        break;
      case SceneEffect::Flip: {
        // The old screen folds to its middle, then the new one unfolds from it.
        incoming.setVisible(false);
        // Moving x to w / 2 while the scale falls to 0 keeps the middle still: halfway, x is w / 4
        // and half the scaled width is w / 4, which adds up to w / 2.
        leavingMove_ = transitions_.to(out, Tween{.x = w / 2, .xScale = 0.0}, ms / 2, [this, &incoming, w, ms] {
          finishLeaving();
          incoming.setX(w / 2);
          incoming.setXScale(0);
          incoming.setVisible(true);
          // The second half runs with leaving_ already empty, so transitioning() is false while
          // the screen unfolds; a new build() in that time cancels this move and resets the scale.
          enteringMove_ = transitions_.to(incoming, Tween{.x = 0.0, .xScale = 1.0}, ms / 2);
        });
        break;
      }
      case SceneEffect::None: break;
    }
  }
  // Called once current_ names the new scene, which with an effect is before the old screen has
  // been cleaned.
  if (onChange_) onChange_(name);
}

}  // namespace zorbel::engine

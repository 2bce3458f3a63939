#include "play/effects.hpp"

#include "engine/display/rect.hpp"
#include "engine/particles/particles.hpp"
#include "shell/game_context.hpp"

namespace zorbel::play {

using namespace zorbel::engine;

namespace {

constexpr const char* kEmitter = "E1";

}  // namespace

PlayEffects::PlayEffects(shell::GameContext& ctx) : ctx_(ctx) {}

void PlayEffects::tearDown() {
  ctx_.particles.stopUpdates();
  ctx_.particles.clear();
}

std::unique_ptr<DisplayObject> PlayEffects::makeMarker() {
  auto marker = ctx_.engine.assets.newImage("bomb.png", 60, 60);
  marker->setScale(0.5);
  marker->setVisible(false);
  marker->setName("marker");
  return marker;
}

void PlayEffects::setUpFire(Group&, Scope&) {
  // The fire comes with the particle art; until then E1 does not exist and the
  // show and hide below find nothing to change.
}

void PlayEffects::showFire(double x, double y) {
  if (ParticleEmitter* e = ctx_.particles.emitter(kEmitter)) {
    e->setPosition(x, y);
    e->setAlpha(1);
  }
}

void PlayEffects::hideFire() {
  if (ParticleEmitter* e = ctx_.particles.emitter(kEmitter)) e->setAlpha(0);
}

std::unique_ptr<DisplayObject> PlayEffects::makeShimmer(double, double) { return nullptr; }

std::unique_ptr<DisplayObject> PlayEffects::makeCubeLook() {
  // A plain block until the cube frames are drawn.
  auto look = std::make_unique<Rect>(34, 34);
  look->setGradient({235, 170, 60, 255}, {150, 70, 20, 255});
  look->setCornerRadius(6);
  look->setStroke({255, 230, 170, 255}, 1.5);
  return look;
}

void PlayEffects::explodeAni(Group&, double, double) {}

void PlayEffects::flyScore(Group&, const Text&, Scope&) {}

void PlayEffects::cancelFlights() {
  ctx_.engine.transitions.cancel(flight1_);
  ctx_.engine.transitions.cancel(flight2_);
  flight1_ = {};
  flight2_ = {};
}

nlohmann::json PlayEffects::emitterJson() const {
  const ParticleEmitter* e = ctx_.particles.emitter(kEmitter);
  if (e == nullptr) return nullptr;
  return {{"x", e->x()}, {"y", e->y()}, {"alpha", e->alpha()}, {"living", e->livingCount()}};
}

}  // namespace zorbel::play

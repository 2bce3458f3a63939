// The play scene's effects: marker, fire, shimmers, explosions and flying score texts.
#include "play/effects.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/display/stage.hpp"
#include "engine/particles/particles.hpp"
#include "engine/sprite.hpp"
#include "game/game_context.hpp"
#include "game/game_names.hpp"

namespace zorbel::play {

using namespace zorbel::engine;

namespace {

// These names are the keys under which setUpFire registers the emitter and its kinds; later calls
// find them again by the same text, so no pointer to the emitter is kept between calls.
constexpr const char* kEmitter = "E1";
constexpr const char* kFire = "FireParticles";
constexpr const char* kSparks = "SparkParticles";
constexpr const char* kSmoke = "SmokeParticles";

constexpr double kWindowMs = 99999;
// The length of one leg. A score text flies two in a row, so it is under way for about 1000 ms.
constexpr double kFlightMs = 500;

// File numbers start at 1: ("cube", 6) gives "cube1.png" to "cube6.png". A count of 0 gives an
// empty list.
std::vector<std::string> frameFiles(const std::string& stem, int count) {
  std::vector<std::string> files;
  for (int i = 1; i <= count; ++i) files.push_back(stem + std::to_string(i) + ".png");
  return files;
}


}  // namespace

ParticleKind fireParticles() {
  ParticleKind k;
  k.image = "flame2.png";
  k.width = 128;
  k.height = 128;
  k.startSpeed = 0;
  k.extraStartSpeed = 25;
  k.speedChange = 1;
  k.weight = -0.05;
  k.startAlpha = 0;
  k.fadeInSpeed = 1;
  // Fading out begins at 1000 ms and shrinking at 1500 ms, both inside the 2000 ms lifetime; a
  // delay beyond the lifetime would never take effect.
  k.fadeOutDelayMs = 1000;
  k.fadeOutSpeed = -1.5;
  k.startScale = 0.05;
  k.extraStartScale = 0.5;
  k.scaleInSpeed = 0.5;
  k.scaleOutDelayMs = 1500;
  k.scaleOutSpeed = -0.75;
  k.randomStartRotation = true;
  k.startRotationMin = 1;
  k.startRotationMax = 360;
  k.rotationChange = 30;
  k.addEmitterRotation = false;
  k.birthPlace = BirthPlace::Point;
  k.diesOffScreen = true;
  k.lifetimeMs = 2000;
  k.blend = BlendMode::Additive;
  // Green and blue fall faster than red, so a flame turns redder as it ages. The sparks use the
  // same three values to match.
  k.redChange = -20;
  k.greenChange = -75;
  k.blueChange = -75;
  return k;
}

ParticleKind sparkParticles() {
  ParticleKind k;
  // The flame's picture again, at 8 x 16 instead of 128 x 128, so the sparks need no image of
  // their own.
  k.image = "flame2.png";
  k.width = 8;
  k.height = 16;
  k.weight = 0.2;
  k.startAlpha = 0.2;
  k.fadeInSpeed = 1;
  k.fadeOutDelayMs = 1000;
  k.fadeOutSpeed = -2;
  k.startScale = 0.5;
  k.extraStartScale = 0.5;
  k.scaleInSpeed = 0.1;
  k.scaleOutDelayMs = 500;
  k.scaleOutSpeed = -2;
  // With random rotation off, the fixed startRotation below applies, and no minimum or maximum is
  // set as in the other two kinds.
  k.randomStartRotation = false;
  k.startRotation = 0;
  k.addEmitterRotation = false;
  k.birthPlace = BirthPlace::Line;
  k.birthRadius = 50;
  k.diesOffScreen = true;
  k.lifetimeMs = 2000;
  k.blend = BlendMode::Additive;
  k.redChange = -20;
  k.greenChange = -75;
  k.blueChange = -75;
  return k;
}

ParticleKind smokeParticles() {
  ParticleKind k;
  k.image = "smoke.png";
  k.width = 128;
  k.height = 128;
  k.pivotY = 16;
  k.startSpeed = 50;
  k.extraStartSpeed = 25;
  k.speedChange = -0.5;
  k.weight = -0.03;
  k.startAlpha = 0;
  k.fadeInSpeed = 0.45;
  k.fadeOutDelayMs = 2000;
  k.fadeOutSpeed = -0.5;
  k.startScale = 0.1;
  k.extraStartScale = 0.75;
  k.scaleInSpeed = 0.4;
  k.scaleOutDelayMs = 3000;
  k.scaleOutSpeed = -0.01;
  k.randomStartRotation = true;
  k.startRotationMin = 1;
  k.startRotationMax = 360;
  k.rotationChange = 20;
  k.addEmitterRotation = false;
  k.birthPlace = BirthPlace::Point;
  k.diesOffScreen = true;
  // Much longer than the 2000 ms of flames and sparks, so smoke already given off can linger after
  // they have gone.
  k.lifetimeMs = 7000;
  // Normal blending lets smoke cover what lies behind it; the additive mode of the other two kinds
  // could only brighten it.
  k.blend = BlendMode::Normal;
  return k;
}

PlayEffects::PlayEffects(game::GameContext& ctx) : ctx_(ctx) {}

// Handles the particles alone. Score texts in flight are stopped by cancelFlights, which the play
// scene calls separately when it leaves.
void PlayEffects::tearDown() {
  ctx_.particles.stopUpdates();
  ctx_.particles.clear();
}

// The caller owns the result and decides its depth: the play scene inserts it after the board so
// that it lies above the squares. At scale 0.5 the 60 x 60 image covers 30 x 30.
std::unique_ptr<DisplayObject> PlayEffects::makeMarker() {
  auto marker = ctx_.engine.assets.newImage("bomb.png", 60, 60);
  marker->setScale(0.5);
  marker->setVisible(false);
  marker->setPrepared(true);
  marker->setName("marker");
  return marker;
}

void PlayEffects::setUpFire(Group& scene, Scope&) {
  Particles& p = ctx_.particles;
  // The emitter and the three kinds are created first, because the attach calls refer to both by
  // name.
  p.createEmitter(kEmitter, 100, 100, 0, false, true);
  p.createKind(kFire, fireParticles());
  p.createKind(kSparks, sparkParticles());
  p.createKind(kSmoke, smokeParticles());
  p.attach(kFire, kEmitter, 3, kWindowMs, 0);
  p.attach(kSparks, kEmitter, 6, kWindowMs, 0);
  p.attach(kSmoke, kEmitter, 2, kWindowMs, 0);
  p.setEmitterScale(kEmitter, 0.2);
  // Without motion the emitter exists but is never started. It can still be looked up, and
  // emitterJson reports it.
  if (moving_) p.startEmitter(kEmitter);
  p.insertEmitter(kEmitter, scene);
  // What a turn shows later (the fire's particles, an explosion) is decoded now, not in its first frame.
  if (engine::Backend* b = ctx_.engine.backend()) {
    // The frame stem and count must agree with explodeAni, or some of its frames are left to be
    // decoded during play. The particle images are read from the registered kinds, so a change of
    // image there is followed here.
    std::vector<std::string> later = frameFiles("explode", 9);
    for (const char* k : {kFire, kSparks, kSmoke})
      if (const auto kind = p.kind(k)) later.push_back(kind->image);
    b->prepare(later);
  }
  // The emitter is already running but unseen, so marking a space only has to move it and raise
  // its opacity.
  if (ParticleEmitter* e = p.emitter(kEmitter)) e->setAlpha(0);
  p.startUpdates();
}

void PlayEffects::showFire(double x, double y) {
  if (!moving_) return;
  if (ParticleEmitter* e = ctx_.particles.emitter(kEmitter)) {
    e->setPosition(x, y);
    e->setAlpha(1);
  }
}

void PlayEffects::hideFire() {
  // Only the opacity changes; the emitter is not stopped, so showFire needs no restart. No motion
  // check is needed, since the opacity is 0 from set-up on and showFire leaves it so without
  // motion.
  if (ParticleEmitter* e = ctx_.particles.emitter(kEmitter)) e->setAlpha(0);
}

std::unique_ptr<DisplayObject> PlayEffects::makeShimmer(double x, double y) {
  // Callers must check for null before inserting; buildBoard does, and leaves that space's shimmer
  // pointer empty.
  if (!moving_) return nullptr;
  auto shimmer = ctx_.sprites.newSprite(frameFiles("square", 8), 45, 45);
  shimmer->setSpeed(0.4);
  shimmer->playAll(0);
  // 45 x 1.35 is 60.75, so each shimmer reaches almost 8 units past every side of its 45-unit
  // square and overlaps its neighbours' edges.
  shimmer->setScale(1.35);
  shimmer->setAlpha(0.3);
  shimmer->setPosition(x, y);
  shimmer->setName("shimmer");
  // 48 of them, scaled and faded: far cheaper drawn from frames made at that size and opacity.
  shimmer->setPrepared(true);
  return shimmer;
}

std::unique_ptr<DisplayObject> PlayEffects::makeCubeLook() {
  auto look = ctx_.sprites.newSprite(frameFiles("cube", 6), 56, 56);
  look->setSpeed(0.7);
  // A cube is still needed without motion, so unlike the shimmer the sprite is always made and
  // only its playing is skipped.
  if (moving_) look->playAll(0);
  // 56 x 0.8 is 44.8, which before the rotation just fits a 45-unit square.
  look->setScale(0.8);
  look->setRotation(200);
  look->setName("cubeLook");
  look->setPrepared(true);
  return look;
}

void PlayEffects::explodeAni(Group& scene, double x, double y) {
  if (!moving_) return;
  auto boom = ctx_.sprites.newSprite(frameFiles("explode", 9), 96, 96);
  boom->setSpeed(0.5);
  // The scene owns the sprite after the insert and no handle is kept here, so this flag is what
  // takes a finished explosion out of the group.
  boom->setRemoveAtEnd(true);
  boom->playAll(1);
  boom->setScale(0.7);
  boom->setAlpha(0.6);
  boom->setPosition(x, y);
  boom->setName("explosion");
  boom->setPrepared(true);
  scene.insert(std::move(boom));
}

// Copies the label's text and position into a new text, so the label itself may change or go
// during the flight. The completion handler keeps references to the new text and to `scope`, so
// both must outlive the flight: cancelFlights has to run before the scene frees its children.
void PlayEffects::flyScore(Group& scene, const Text& label, Scope& scope) {
  auto text = ctx_.engine.assets.newText(label.text(), game::kFont, 24);
  text->setColor({255, 255, 255, 255});
  text->setPosition(label.x(), label.y());
  text->setScale(0.5);
  text->setAlpha(0);
  text->setName("flyingScore");
  // The unique_ptr is moved from here, so the reference returned by insert is what the transitions
  // work on.
  Text& t = scene.insert(std::move(text));

  Transitions& tr = ctx_.engine.transitions;
  // Every flight under way is kept, so none escapes the clean-up; finished ones are dropped.
  flights_.erase(std::remove_if(flights_.begin(), flights_.end(), [&](TransitionHandle h) { return !tr.alive(h); }),
                 flights_.end());
  const double w = Stage::kContentWidth, h = Stage::kContentHeight;
  // The first leg grows the text from half to full size while it fades in towards the centre. Its
  // completion starts the second, which shrinks and fades it towards a point 50 units from the
  // right edge and 10 from the bottom. The second handle joins flights_ too, so a cancel in either
  // half finds the running leg.
  flights_.push_back(tr.to(
      t, Tween{.x = w / 2, .y = h / 2, .alpha = 1, .xScale = 1, .yScale = 1}, kFlightMs,
      [this, &t, &scope, w, h] {
        // The text outlives its flights; it stays transparent until the scene goes.
        flights_.push_back(ctx_.engine.transitions.to(
            t, Tween{.x = w - 50, .y = h - 10, .alpha = 0, .xScale = 0.5, .yScale = 0.5}, kFlightMs, {}, &scope));
      },
      &scope));
}

void PlayEffects::cancelFlights() {
  // Some handles may belong to finished flights, because flyScore prunes the list only when a new
  // flight starts.
  for (TransitionHandle h : flights_) ctx_.engine.transitions.cancel(h);
  flights_.clear();
}

nlohmann::json PlayEffects::emitterJson() const {
  const ParticleEmitter* e = ctx_.particles.emitter(kEmitter);
  // Returning nullptr makes a JSON null, not an empty object.
  if (e == nullptr) return nullptr;
  return {{"name", kEmitter},
          {"x", e->x()},
          {"y", e->y()},
          {"alpha", e->alpha()},
          {"scale", e->emitterScale()},
          {"living", e->livingCount()}};
}

}  // namespace zorbel::play

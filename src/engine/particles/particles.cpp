// Named particle kinds and emitters: creation, births and the per-frame update.
#include "engine/particles/particles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/display/stage.hpp"

namespace zorbel::engine {

namespace {

// Keeps the named particle kinds and emitters and moves the living particles on in time. A frame
// listener measures the time passed and calls update, which takes each emitter whose node still
// lives, moves its particles, removes the dead and then lets emit add the births of the same span.
// Scene groups can own and destroy the nodes, so an entry's life token has to be tested before its
// node pointer is used. Emission windows are measured on nowMs_, which advances only in update,
// not on the wall clock.
bool offScreen(Point p) {
  return p.x < 0 || p.x > Stage::kContentWidth || p.y < 0 || p.y > Stage::kContentHeight;
}

// The part of a step of dtMs that falls before `delayMs` of age runs at `in`, the rest at `out`.
double phased(double ageMs, double dtMs, double delayMs, double in, double out) {
  // At age 90 with a delay of 100, a step of 20 ms runs 10 ms at `in` and 10 ms at `out`. The
  // clamp gives 0 once the delay is past and the whole step while it is still far off.
  const double before = std::clamp(delayMs - ageMs, 0.0, dtMs);
  return (in * before + out * (dtMs - before)) / 1000.0;
}

}  // namespace

// ---- kinds and emitters ----

Particles::Particles(Clock& clock, FrameListeners& frames, Random& random, Assets& assets, Log& log)
    : clock_(clock), frames_(frames), random_(random), assets_(assets), log_(log), lastUs_(clock.now()) {}

Particles::~Particles() {
  // The listener captures this, so it has to be gone before the object is.
  stopUpdates();
  // Nodes may outlive the facility in a scene group: leave nothing frozen on screen.
  clear();
}

bool Particles::createKind(const std::string& name, const ParticleKind& kind) {
  if (kinds_.count(name) != 0) {
    log_.line("particle kind name already in use: " + name);
    return false;
  }
  auto resolved = std::make_shared<ParticleKind>(kind);
  // One missing dimension replaces both: a width of 40 with height 0 loses the 40. When the image
  // is missing too, the kind is still created, at 32 by 32.
  if (resolved->width <= 0 || resolved->height <= 0) {
    if (auto size = assets_.imageSize(resolved->image)) {
      resolved->width = size->first;
      resolved->height = size->second;
    } else {
      assets_.reportMissing(resolved->image);
      resolved->width = resolved->height = 32;
    }
  }
  kinds_.emplace(name, std::move(resolved));
  return true;
}

std::shared_ptr<const ParticleKind> Particles::kind(const std::string& name) const {
  auto it = kinds_.find(name);
  return it == kinds_.end() ? nullptr : it->second;
}

Particles::EmitterEntry* Particles::find(const std::string& name) {
  for (auto& e : emitters_)
    if (e.name == name) return &e;
  return nullptr;
}

const Particles::EmitterEntry* Particles::find(const std::string& name) const {
  for (const auto& e : emitters_)
    if (e.name == name) return &e;
  return nullptr;
}

Particles::EmitterEntry* Particles::findOrReport(const std::string& name, const char* what) {
  EmitterEntry* e = find(name);
  // An entry whose node has died is reported as missing, although its name is still taken.
  if (e == nullptr || e->life.expired()) {
    log_.line(std::string(what) + ": no emitter named " + name);
    return nullptr;
  }
  return e;
}

ParticleEmitter* Particles::createEmitter(const std::string& name, double x, double y, double rotation,
                                          bool drawsItself, bool repeat) {
  // A name stays taken until clear(), even when its node is gone with its scene.
  if (find(name) != nullptr) {
    log_.line("emitter name already in use: " + name);
    return nullptr;
  }
  auto node = std::make_unique<ParticleEmitter>();
  node->setName(name);
  node->setPosition(x, y);
  node->setRotation(rotation);
  node->drawsItself_ = drawsItself;
  node->repeat_ = repeat;
  ParticleEmitter* raw = node.get();
  // The entry owns the node until insertEmitter hands it to a group. raw stays valid through both
  // moves, because only the ownership moves and not the object.
  emitters_.push_back(EmitterEntry{name, raw, raw->lifeToken(), std::move(node)});
  return raw;
}

bool Particles::attach(const std::string& kindName, const std::string& emitterName, double ratePerSecond,
                       double windowMs, double delayMs) {
  auto k = kinds_.find(kindName);
  if (k == kinds_.end()) {
    log_.line("attach: no particle kind named " + kindName);
    return false;
  }
  EmitterEntry* e = findOrReport(emitterName, "attach");
  if (e == nullptr) return false;
  // The window counts from now, so a kind attached to an emitter that already runs begins its
  // delay at once, without another startEmitter.
  e->node->attachments_.push_back(ParticleEmitter::Attachment{k->second, ratePerSecond, windowMs, delayMs, nowMs_, 0});
  return true;
}

bool Particles::setEmitterScale(const std::string& emitterName, double scale) {
  EmitterEntry* e = findOrReport(emitterName, "setEmitterScale");
  if (e == nullptr) return false;
  e->node->scale_ = scale;
  return true;
}

bool Particles::startEmitter(const std::string& emitterName) {
  EmitterEntry* e = findOrReport(emitterName, "startEmitter");
  if (e == nullptr) return false;
  e->node->started_ = true;
  // Starting again reopens the windows and drops the carried fractions; particles already alive
  // are left alone.
  for (auto& a : e->node->attachments_) {
    a.startMs = nowMs_;
    a.owed = 0;
  }
  return true;
}

ParticleEmitter* Particles::emitter(const std::string& name) const {
  const EmitterEntry* e = find(name);
  return e == nullptr || e->life.expired() ? nullptr : e->node;
}

ParticleEmitter* Particles::insertEmitter(const std::string& name, Group& group) {
  EmitterEntry* e = find(name);
  // unplaced is empty after the first insertion, so a node can be placed only once and a second
  // call returns null.
  if (e == nullptr || !e->unplaced) return nullptr;
  return &group.insert(std::move(e->unplaced));
}

// ---- running and clearing ----

void Particles::startUpdates() {
  if (listener_) return;
  // Without this the first frame would count all the time spent stopped as one step.
  lastUs_ = clock_.now();
  listener_ = frames_.add([this](double) { onFrame(); });
}

void Particles::stopUpdates() {
  if (!listener_) return;
  frames_.remove(listener_);
  listener_ = {};
}

void Particles::onFrame() {
  const TimeUs now = clock_.now();
  const double dt = usToMs(now - lastUs_);
  lastUs_ = now;
  // After a long stall only kMaxStepMs is simulated. The rest is dropped, not caught up later,
  // since lastUs_ has already moved on.
  if (dt > 0) update(std::min(dt, kMaxStepMs));
}

void Particles::clear() {
  for (auto& e : emitters_) {
    if (e.life.expired()) continue;
    ParticleEmitter& n = *e.node;
    if (!n.particles_.empty()) n.invalidate();
    n.particles_.clear();
    n.attachments_.clear();
    n.started_ = false;
  }
  // Destroys the nodes that were never placed, so pointers createEmitter returned for those end
  // here; placed nodes stay in their groups, now empty.
  emitters_.clear();
  kinds_.clear();
  // A fresh clock for whatever is made next.
  nowMs_ = 0;
  lastUs_ = clock_.now();
}

// ---- the frame step and births ----

void Particles::update(double dtMs) {
  if (dtMs <= 0) return;
  for (auto& entry : emitters_)
    if (!entry.life.expired()) updateEmitter(*entry.node, dtMs);
  // Advanced after the loop, so that all emitters work on the same span, from nowMs_ to nowMs_ +
  // dtMs.
  nowMs_ += dtMs;
}

void Particles::updateEmitter(ParticleEmitter& e, double dt) {
  const double dts = dt / 1000.0;
  // Positions are in the parent's units, while offScreen tests content coordinates.
  const Affine toContent = e.parent() != nullptr ? e.parent()->worldTransform() : Affine{};
  bool seenChange = false;
  std::size_t kept = 0;
  auto& list = e.particles_;
  // One pass: move and change every particle, and close the gaps of the dead as we go.
  for (std::size_t i = 0; i < list.size(); ++i) {
    Particle& p = list[i];
    const ParticleKind& k = *p.kind;
    // Taken before the changes, so a particle that dies or fades out in this step still causes the
    // redraw that erases it.
    const bool wasSeen = p.drawnAlpha() > 0;
    if (k.speedChange != 0) {
      // The exponential makes the factor independent of the frame rate: two steps of 50 ms slow or
      // speed a particle exactly as much as one of 100 ms, up to rounding.
      const double f = std::exp(k.speedChange * dts);
      p.vx *= f;
      p.vy *= f;
    }
    if (k.weight != 0) p.vy += k.weight * kGravity * p.birthScale * dts;
    p.x += p.vx * dts;
    p.y += p.vy * dts;
    // Held at 1 from above but not at 0 from below, because a negative value is what marks a faded
    // particle as dead. At exactly 0 it lives on, so a kind can start invisible and fade in.
    p.alpha = std::min(1.0, p.alpha + phased(p.ageMs, dt, k.fadeOutDelayMs, k.fadeInSpeed, k.fadeOutSpeed));
    p.scale += phased(p.ageMs, dt, k.scaleOutDelayMs, k.scaleInSpeed, k.scaleOutSpeed);
    p.rotation += k.rotationChange * dts;
    p.red = std::clamp(p.red + k.redChange * dts, 0.0, 255.0);
    p.green = std::clamp(p.green + k.greenChange * dts, 0.0, 255.0);
    p.blue = std::clamp(p.blue + k.blueChange * dts, 0.0, 255.0);
    p.ageMs += dt;
    const bool dead = p.alpha < 0 || p.scale < 0.001 || (k.lifetimeMs > 0 && p.ageMs >= k.lifetimeMs) ||
                      (k.diesOffScreen && offScreen(toContent.apply({p.x, p.y})));
    seenChange = seenChange || wasSeen || (!dead && p.drawnAlpha() > 0);
    if (dead) continue;
    // Survivors slide down in order, so the list stays in birth order; the test avoids moving a
    // particle onto itself.
    if (kept != i) list[kept] = std::move(p);
    ++kept;
  }
  list.resize(kept);

  const std::size_t before = list.size();
  // Births come after the movement pass, so new particles keep their birth position and age 0
  // until the next step.
  emit(e, nowMs_, nowMs_ + dt);
  for (std::size_t i = before; i < list.size(); ++i) seenChange = seenChange || list[i].drawnAlpha() > 0;
  // Particles born hidden change nothing on screen, so they cost no redraw.
  if (seenChange) e.invalidate();
}

void Particles::emit(ParticleEmitter& e, double fromMs, double toMs) {
  if (!e.started_ || e.attachments_.empty()) return;
  double t = fromMs;
  // Each round serves the time from t to the end of the current cycle. With one 30 ms window begun
  // at 0 and a step from 20 to 70, the rounds cover 20 to 30, 30 to 60 and 60 to 70. The cap
  // bounds the work when cycles are tiny compared with the step; time left over after 64 rounds
  // gives no births.
  for (int round = 0; round < 64 && t < toMs; ++round) {
    bool allEnded = true;
    double lastEnd = -std::numeric_limits<double>::infinity();
    for (auto& a : e.attachments_) {
      const double begins = a.startMs + a.delayMs, ends = begins + a.windowMs;
      const double overlap = std::min(toMs, ends) - std::max(t, begins);
      if (overlap > 0) {
        // Fractions carry over between steps: at 10 per second and 16 ms a step, each step owes
        // 0.16, so the seventh reaches 1.12, gives one birth and keeps 0.12.
        a.owed += a.rate * overlap / 1000.0;
        while (a.owed >= 1) {
          birth(e, a.kind);
          a.owed -= 1;
        }
      }
      // The latest end decides when the cycle repeats, so shorter windows wait for the longest.
      lastEnd = std::max(lastEnd, ends);
      if (ends > toMs) allEnded = false;
    }
    if (!e.repeat_ || !allEnded) return;
    // Every window has run out: all of them begin again where the last one ended.
    if (lastEnd <= t) {
      for (auto& a : e.attachments_) a.startMs = toMs;
      return;
    }
    for (auto& a : e.attachments_) a.startMs = lastEnd;
    t = lastEnd;
  }
}

void Particles::birth(ParticleEmitter& e, const std::shared_ptr<const ParticleKind>& kind) {
  const ParticleKind& k = *kind;
  const double s = e.scale_;
  const double heading = e.rotation() * std::numbers::pi / 180.0;
  // Rotation 0 points up the screen; the birth line lies across the heading.
  const double dx = std::sin(heading), dy = -std::cos(heading);
  Particle p;
  p.kind = kind;
  // clear() does not reset the counter, so serials stay unique across it.
  p.serial = ++nextSerial_;
  p.x = e.x();
  p.y = e.y();
  if (k.birthPlace == BirthPlace::Line && k.birthRadius != 0) {
    const double along = (2 * random_.fraction() - 1) * k.birthRadius * s;
    // (-dy, dx) is the heading turned by a right angle: at rotation 90 the heading is (1, 0) and
    // the line runs along (0, 1).
    p.x += -dy * along;
    p.y += dx * along;
  }
  double speed = k.startSpeed;
  // Random numbers are drawn only for settings in use, so adding or reordering draws changes what
  // later births get from the same sequence.
  if (k.extraStartSpeed != 0) speed += random_.fraction() * k.extraStartSpeed;
  p.vx = dx * speed * s;
  p.vy = dy * speed * s;
  p.alpha = k.startAlpha;
  if (k.alphaVariation != 0) p.alpha = std::clamp(p.alpha + (2 * random_.fraction() - 1) * k.alphaVariation, 0.0, 1.0);
  p.scale = k.startScale;
  if (k.extraStartScale != 0) p.scale += random_.fraction() * k.extraStartScale;
  p.rotation = k.randomStartRotation
                   ? k.startRotationMin + random_.fraction() * (k.startRotationMax - k.startRotationMin)
                   : k.startRotation;
  if (k.addEmitterRotation) p.rotation += e.rotation();
  p.birthAlpha = e.alpha();
  // Kept apart from p.scale, so the scale speeds and the 0.001 death limit work on the kind's own
  // scale, before the emitter's.
  p.birthScale = s;
  e.particles_.push_back(std::move(p));
}

// ---- counts and snapshot ----

std::size_t Particles::livingCount() const {
  std::size_t n = 0;
  for (const auto& e : emitters_)
    if (!e.life.expired()) n += e.node->particles_.size();
  return n;
}

nlohmann::json Particles::snapshot() const {
  // Built as an array from the start, because a default json value is null and no emitters should
  // give [].
  nlohmann::json list = nlohmann::json::array();
  std::size_t total = 0;
  for (const auto& e : emitters_) {
    if (e.life.expired()) continue;
    const ParticleEmitter& n = *e.node;
    total += n.particles_.size();
    list.push_back({{"name", e.name},
                    {"x", n.x()},
                    {"y", n.y()},
                    {"alpha", n.alpha()},
                    {"scale", n.emitterScale()},
                    {"living", n.particles_.size()}});
  }
  return {{"emitters", std::move(list)}, {"living", total}};
}

}  // namespace zorbel::engine

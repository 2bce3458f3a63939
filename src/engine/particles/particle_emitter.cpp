// A particle emitter's node: drawing its living particles.
#include "engine/particles/particle_emitter.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/group.hpp"

namespace zorbel::engine {

namespace {

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

void ParticleEmitter::draw(Canvas& canvas, const Affine& world, double alpha) const {
  // Particles live in the parent's units, so the node's own placement is taken off again.
  const Affine parentWorld = world * localTransform().inverse();
  // The node's own opacity went into each particle at its birth; only the ancestors' counts now.
  double inherited = 1;
  if (this->alpha() > 0)
    inherited = alpha / this->alpha();
  else if (parent() != nullptr)
    inherited = parent()->worldAlpha();
  if (inherited <= 0) return;

  for (const Particle& p : particles_) {
    const double drawn = p.drawnAlpha() * inherited;
    if (drawn <= 0) continue;
    const ParticleKind& k = *p.kind;
    const double s = p.scale * p.birthScale;
    Affine m = parentWorld * Affine::translate(p.x, p.y);
    if (p.rotation != 0) m = m * Affine::rotate(p.rotation);
    m = m * Affine::scale(s, s) * Affine::translate(-(k.width / 2 + k.pivotX), -(k.height / 2 + k.pivotY));
    canvas.image(k.image, m, k.width, k.height, std::min(drawn, 1.0),
                 Color{channel(p.red), channel(p.green), channel(p.blue), 255}, k.blend);
  }

  if (drawsItself_) {
    const Color mark{255, 255, 255, 255};
    canvas.rect(world * Affine::translate(-2, -2), 4, 4, mark, mark, 0, alpha);
  }
}

}  // namespace zorbel::engine

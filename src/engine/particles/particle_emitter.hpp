// One living particle and the emitter that holds and draws them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/canvas.hpp"
#include "engine/particles/particle_kind.hpp"

namespace zorbel::engine {

// One living particle. Position and velocity are in the units of the emitter's
// parent: a particle stays where it was born when the emitter moves.
struct Particle {
  std::shared_ptr<const ParticleKind> kind;
  std::uint64_t serial = 0;  // unique per facility, in birth order
  double x = 0, y = 0;
  double vx = 0, vy = 0;  // units per second
  double alpha = 0;
  double scale = 0;
  double rotation = 0;  // degrees
  double red = 255, green = 255, blue = 255;
  double ageMs = 0;
  // The emitter's opacity and scale when the particle was born, kept for life.
  double birthAlpha = 1;
  double birthScale = 1;

  // Opacity as drawn, before the opacity of the emitter's ancestors.
  double drawnAlpha() const { return alpha * birthAlpha; }
};

// A named emitter as a display object: the game places it, moves it and sets its
// opacity; it draws its living particles. Its own opacity is only copied into each
// newborn particle, so particles already born keep their look when it changes.
class ParticleEmitter : public CustomNode {
 public:
  ParticleEmitter() : CustomNode(NodeKind::Particles) {}

  // Draws every living particle in the parent's units. `alpha` is the node's drawn
  // opacity; only the part that comes from its ancestors is applied.
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;

  const std::vector<Particle>& particles() const { return particles_; }
  std::size_t livingCount() const { return particles_.size(); }
  // The scale given to particles born from now on.
  double emitterScale() const { return scale_; }
  bool repeats() const { return repeat_; }
  bool started() const { return started_; }

 private:
  friend class Particles;

  struct Attachment {
    std::shared_ptr<const ParticleKind> kind;
    double rate = 0;  // particles per second
    double windowMs = 0;
    double delayMs = 0;
    double startMs = 0;  // facility time when the windows last began
    double owed = 0;     // fraction of a particle carried to the next step
  };

  std::vector<Particle> particles_;
  std::vector<Attachment> attachments_;
  double scale_ = 1;
  bool repeat_ = true;
  bool started_ = false;
  bool drawsItself_ = false;
};

}  // namespace zorbel::engine

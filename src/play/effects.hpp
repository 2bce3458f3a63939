// The play scene's effects and the board's fill colours.
#pragma once
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/color.hpp"
#include "engine/display/group.hpp"
#include "engine/display/text.hpp"
#include "engine/particles/particle_kind.hpp"
#include "engine/scope.hpp"
#include "engine/transitions.hpp"

namespace zorbel::game {
struct GameContext;
}

namespace zorbel::play {

// The gradient fills of the board, top and bottom colours.
inline constexpr engine::Color kNormalFillTop{150, 150, 100, 255};
inline constexpr engine::Color kNormalFillBottom{0, 0, 0, 255};
inline constexpr engine::Color kMarkedFillTop{150, 150, 100, 255};
inline constexpr engine::Color kMarkedFillBottom{100, 100, 100, 255};
inline constexpr engine::Color kBarFillTop{0, 0, 0, 255};
inline constexpr engine::Color kBarFillBottom{100, 100, 100, 255};

// The three particle kinds of the fire on a marked space, as the play scene creates them.
engine::ParticleKind fireParticles();
engine::ParticleKind sparkParticles();
engine::ParticleKind smokeParticles();

// The play scene's decorations, which carry no game logic: the scene calls these at
// the moments the game decides, and this class alone knows how each one looks.
class PlayEffects {
 public:
  // The context is borrowed for the run.
  explicit PlayEffects(game::GameContext& ctx);

  // Stops the particle facility's per-frame updates, then clears it, so nothing of an
  // earlier play screen remains.
  void tearDown();

  // Without motion the screen keeps still between events: no shimmers, cubes held on their first
  // frame, no fire and no explosion (the marker alone shows a marked space). Set before a build.
  void setMotion(bool moving) { moving_ = moving; }
  bool motion() const { return moving_; }

  // The target marker: "bomb.png" 60 x 60 drawn at scale 0.5, hidden.
  std::unique_ptr<engine::DisplayObject> makeMarker();

  // Emitter "E1" put on top of `scene`, emitting at (100, 100) with opacity 0.
  void setUpFire(engine::Group& scene, engine::Scope& scope);
  // Moves E1 to a space's centre and shows it (opacity 1).
  void showFire(double x, double y);
  // E1 drawn at opacity 0; what it already gave off fades on its own.
  void hideFire();

  // A space's shimmer centred on (x, y), to be put right after the square; none without motion.
  std::unique_ptr<engine::DisplayObject> makeShimmer(double x, double y);

  // A cube's look, centred on (0, 0) of the cube's own group.
  std::unique_ptr<engine::DisplayObject> makeCubeLook();

  // An explosion at (x, y) on top of `scene`; it removes itself when played.
  void explodeAni(engine::Group& scene, double x, double y);

  // The flight of the score text from a hit space's label to the centre and on to the
  // score, on top of `scene`; both legs are kept so that cancelFlights can stop them.
  void flyScore(engine::Group& scene, const engine::Text& label, engine::Scope& scope);
  // Cancels the flights of the score text still under way.
  void cancelFlights();

  // E1 for the automation: {name, x, y, alpha, scale, living}, or null while it does not exist.
  nlohmann::json emitterJson() const;

 private:
  game::GameContext& ctx_;
  std::vector<engine::TransitionHandle> flights_;
  bool moving_ = true;
};

}  // namespace zorbel::play

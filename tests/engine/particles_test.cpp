// Tests of particles: kinds, emitters, births, lives and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/clock.hpp"
#include "engine/display/canvas.hpp"
#include "engine/display/group.hpp"
#include "engine/engine.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/log.hpp"
#include "engine/particles/particles.hpp"
#include "engine/random.hpp"
#include "play/effects.hpp"

namespace zorbel::engine {
namespace {

// The three kinds of the play scene's fire, exactly as the game creates them.
ParticleKind fireKind() { return play::fireParticles(); }
ParticleKind sparkKind() { return play::sparkParticles(); }
ParticleKind smokeKind() { return play::smokeParticles(); }

// ---- fixture ----

// A kind that never changes or dies by itself, to watch births and motion alone.
ParticleKind steadyKind(double speed = 0) {
  ParticleKind k;
  k.image = "dot.png";
  k.width = 10;
  k.height = 10;
  k.startSpeed = speed;
  return k;
}

// The arguments of one image call, kept so that a test can compare them with the particle that
// caused it.
struct DrawnImage {
  std::string file;
  Affine world;
  double w, h, alpha;
  Color tint;
  BlendMode blend;
};

// Keeps whole-image draws in call order and ignores the other kinds of drawing. Tests rely on that
// order to pair images with particles.
class RecordingCanvas : public Canvas {
 public:
  std::vector<DrawnImage> images;
  void image(const std::string& file, const Affine& world, double w, double h, double alpha, Color tint,
             BlendMode blend) override {
    images.push_back(DrawnImage{file, world, w, h, alpha, tint, blend});
  }
  void imagePart(const std::string&, double, double, double, double, const Affine&, double, double, double,
                 Color) override {}
  void rect(const Affine&, double, double, Color, Color, double, double, Color, double) override {}
  void text(const std::string&, const std::string&, double, Color, bool, const Affine&, double) override {}
};

class ParticlesTest : public ::testing::Test {
 protected:
  ParticlesTest() {
    // An empty sink silences the console only; the history still fills, and several tests count
    // its lines.
    log.setSink({});
    // A fixed seed makes the random draws, and so the counts and ranges below, the same on each
    // run.
    random.seed(20240611);
  }

  // One 60 Hz frame, as the headless loop runs it: the clock first, then the listeners.
  void frame() {
    ++frameIndex;
    // The time is computed from the frame index instead of adding a rounded step, so no error
    // builds up: frame 1 is at 16666 us, frame 3 at 50000 and frame 60 at exactly 1000000.
    clock.advanceTo(frameIndex * 1'000'000 / 60);
    frames.run(1000.0 / 60);
  }
  void runFor(double ms) {
    // Time advances in whole frames, so the run may overshoot. From 0, runFor(50) takes 3 frames
    // and ends at 50 ms, while runFor(20) takes 2 and ends at about 33 ms.
    const TimeUs until = clock.now() + msToUs(ms);
    while (clock.now() < until) frame();
  }

  // The play scene's set-up of its fire, at (x, y) and with the given opacity.
  ParticleEmitter& buildFire(double x, double y, double alpha) {
    ParticleEmitter* e = particles.createEmitter("E1", 100, 100, 0, false, true);
    EXPECT_NE(e, nullptr);
    EXPECT_TRUE(particles.createKind("FireParticles", fireKind()));
    EXPECT_TRUE(particles.createKind("SparkParticles", sparkKind()));
    EXPECT_TRUE(particles.createKind("SmokeParticles", smokeKind()));
    // The numbers are births per second, the length of the birth window in ms and the delay before
    // it opens. A window of 99999 ms outlasts the tests that use it.
    EXPECT_TRUE(particles.attach("FireParticles", "E1", 3, 99999, 0));
    EXPECT_TRUE(particles.attach("SparkParticles", "E1", 6, 99999, 0));
    EXPECT_TRUE(particles.attach("SmokeParticles", "E1", 2, 99999, 0));
    EXPECT_TRUE(particles.setEmitterScale("E1", 0.2));
    EXPECT_TRUE(particles.startEmitter("E1"));
    EXPECT_EQ(particles.insertEmitter("E1", scene), e);
    e->setAlpha(alpha);
    e->setPosition(x, y);
    particles.startUpdates();
    return *e;
  }

  Log log;
  Clock clock;
  FrameListeners frames;
  Random random;
  // The folder doesn't exist, so no image file is found and kinds have to bring their own sizes or
  // take the placeholder.
  Assets assets{"/nonexistent-assets", log};
  // Members are built in the order of their declaration, so the five objects passed here must
  // stand above this line. The scene stands below it and is therefore destroyed first, with the
  // emitters placed in it.
  Particles particles{clock, frames, random, assets, log};
  Group scene;
  std::int64_t frameIndex = 0;
};

// ---- lives and births ----

// What became of one particle over its life.
struct LifeRecord {
  double bornX = 0, bornY = 0;
  double lastX = 0, lastY = 0;
  double lastAge = 0;
  double fullAt = -1;  // age at which the opacity first reached 1
  // True when the particle was missing from the latest frame.
  bool gone = false;
};

struct LifeCase {
  const char* name;
  ParticleKind (*make)();
  double rate;
  // Bounds for the age at death, in ms. They form a range because kinds may vary a particle's
  // starting values.
  double minLifeMs, maxLifeMs;
  double fullOpacityAtMs;  // -1: not checked
  int vertical;            // -1 drifts up, +1 falls
};

void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class KindLifeTest : public ParticlesTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(KindLifeTest, LivesAsLongAsItsSettingsSay) {
  const LifeCase& c = GetParam();
  ASSERT_TRUE(particles.createKind(c.name, c.make()));
  ParticleEmitter* e = particles.createEmitter("E", 160, 240, 0);
  ASSERT_NE(e, nullptr);
  particles.attach(c.name, "E", c.rate, 99999, 0);
  particles.setEmitterScale("E", 0.2);
  particles.startEmitter("E");
  particles.insertEmitter("E", scene);
  particles.startUpdates();

  std::map<std::uint64_t, LifeRecord> seen;
  // 720 frames are 12 s, long enough for even the smoke, which lives about 3.8 s, to finish many
  // lives.
  for (int f = 0; f < 60 * 12; ++f) {
    frame();
    // Everything seen so far is marked gone, and the loop below clears the mark for those still
    // present. Records are keyed by serial because a particle's place in the list shifts when
    // others die.
    for (auto& [serial, rec] : seen) rec.gone = true;
    for (const Particle& p : e->particles()) {
      auto [it, fresh] = seen.try_emplace(p.serial);
      LifeRecord& r = it->second;
      if (fresh) {
        r.bornX = p.x;
        r.bornY = p.y;
      }
      r.gone = false;
      r.lastX = p.x;
      r.lastY = p.y;
      r.lastAge = p.ageMs;
      // Only the first crossing is kept. The threshold lies just under 1 to allow for rounding in
      // the fade.
      if (r.fullAt < 0 && p.alpha >= 0.999) r.fullAt = p.ageMs;
      EXPECT_LE(p.alpha, 1.0);
      EXPECT_GE(p.red, 0.0);
      EXPECT_GE(p.green, 0.0);
    }
  }
  // About rate x 12 s were born.
  EXPECT_NEAR(static_cast<double>(seen.size()), c.rate * 12, 1.5);
  int finished = 0;
  for (const auto& [serial, r] : seen) {
    // Particles still alive when the run ends have no age at death to check.
    if (!r.gone) continue;
    ++finished;
    // The last age seen is at most one frame short of the age at death.
    EXPECT_GE(r.lastAge, c.minLifeMs - 1000.0 / 60 - 0.5) << c.name << " #" << serial;
    EXPECT_LE(r.lastAge, c.maxLifeMs) << c.name << " #" << serial;
    // Sparks may die from 775 ms on, before their full opacity at 800 ms, so only those that lived
    // a frame beyond that point are checked. The 17 is one frame of 16.7 ms, rounded up.
    if (c.fullOpacityAtMs >= 0 && r.lastAge > c.fullOpacityAtMs + 17) {
      EXPECT_NEAR(r.fullAt, c.fullOpacityAtMs, 17) << c.name << " #" << serial;
    }
    // y grows downwards, so a larger last y means that the particle fell.
    EXPECT_EQ(r.lastY > r.bornY ? 1 : -1, c.vertical) << c.name << " #" << serial;
  }
  // Keeps the checks above from passing because hardly anything died. For smoke, 2 x 12 x 0.6 =
  // 14.4 asks for at least 14 finished lives out of about 24.
  EXPECT_GE(finished, static_cast<int>(c.rate * 12 * 0.6));
}

INSTANTIATE_TEST_SUITE_P(
    PlaySceneKinds, KindLifeTest,
    ::testing::Values(LifeCase{"FireParticles", fireKind, 3, 1667, 1700, 1000, -1},
                      // the largest spark, 1.0 + 0.05, shrinks away 525 ms after its scale-out begins
                      LifeCase{"SparkParticles", sparkKind, 6, 775, 1030, 800, +1},
                      LifeCase{"SmokeParticles", smokeKind, 2, 3800, 3834, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticlesTest, SparksAreBornOnALineOfRadiusTimesEmitterScale) {
  particles.createKind("SparkParticles", sparkKind());
  ParticleEmitter* e = particles.createEmitter("E", 160, 240, 0);
  // At 60 births a second about one spark is born per frame, so the 120 frames give a good sample
  // of birth places.
  particles.attach("SparkParticles", "E", 60, 99999, 0);
  particles.setEmitterScale("E", 0.2);
  particles.startEmitter("E");
  particles.startUpdates();
  double lo = 1e9, hi = -1e9;
  for (int f = 0; f < 120; ++f) {
    frame();
    if (e->particles().empty()) continue;
    const Particle& p = e->particles().back();
    // The newest particle is last in the list. Age 0 means that it was born in this frame and
    // hasn't moved yet, so its position is its birthplace.
    if (p.ageMs == 0) {
      EXPECT_DOUBLE_EQ(p.y, 240);
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
  }
  // The line reaches 10 units to each side of the emitter at x 160.
  EXPECT_GE(lo, 150);
  EXPECT_LE(hi, 170);
  // Spread over the whole segment, not bunched at the emitter.
  EXPECT_LT(lo, 153);
  EXPECT_GT(hi, 167);
}

TEST_F(ParticlesTest, GameEmitterKeepsAboutTwentyAliveInSteadyState) {
  buildFire(160, 240, 1);
  // Ten seconds are more than two of the longest lives, so births and deaths have come into
  // balance before the counting starts. Rate times life gives about 3 x 1.7 + 6 x 0.9 + 2 x 3.8 =
  // 18 alive.
  runFor(10000);
  std::size_t lo = 1000, hi = 0;
  for (int f = 0; f < 600; ++f) {
    frame();
    lo = std::min(lo, particles.livingCount());
    hi = std::max(hi, particles.livingCount());
  }
  EXPECT_GE(lo, 10u);
  EXPECT_LE(hi, 28u);
  // With one emitter, the total over all emitters and its own count must agree.
  EXPECT_EQ(particles.livingCount(), particles.emitter("E1")->livingCount());
}

TEST_F(ParticlesTest, RunsInTheEngineLoop) {
  EngineOptions options;
  Engine engine(options);
  engine.log.setSink({});
  Random effects;
  // Built on the engine's own clock and frame listeners, so engine.advanceTo alone drives it and
  // the fixture's frame() plays no part.
  Particles fx(engine.clock, engine.frames, effects, engine.assets, engine.log);
  fx.createEmitter("E1", 160, 240, 0);
  fx.createKind("SmokeParticles", smokeKind());
  fx.attach("SmokeParticles", "E1", 2, 99999, 0);
  fx.setEmitterScale("E1", 0.2);
  fx.startEmitter("E1");
  fx.startUpdates();
  engine.advanceTo(msToUs(3000));
  // Two births a second for 3 s make 6, and none has died yet because smoke lives at least 3.8 s.
  EXPECT_NEAR(static_cast<double>(fx.livingCount()), 6, 1);
  const Particle& oldest = fx.emitter("E1")->particles().front();
  // The first birth comes one interval after the start, at 500 ms for 2 a second, which leaves an
  // age of 2500 ms at 3000.
  EXPECT_NEAR(oldest.ageMs, 2500, 17);
}

TEST_F(ParticlesTest, BirthCopiesOfOpacityDecideVisibilityForLife) {
  ParticleEmitter& e = buildFire(160, 240, 0);
  // The emitter's opacity is 0 in this second, and each particle born in it copies that 0 as its
  // birthAlpha.
  runFor(1000);
  const std::size_t bornHidden = e.livingCount();
  ASSERT_GT(bornHidden, 0u);
  for (const Particle& p : e.particles()) EXPECT_EQ(p.birthAlpha, 0);
  RecordingCanvas hidden;
  e.draw(hidden, e.worldTransform(), e.worldAlpha());
  EXPECT_TRUE(hidden.images.empty());

  e.setAlpha(1);
  runFor(500);
  // Hiding the emitter again affects later births only; the particles born in the last 500 ms keep
  // their birthAlpha of 1.
  e.setAlpha(0);
  std::vector<std::uint64_t> bornShown;
  for (const Particle& p : e.particles())
    if (p.birthAlpha == 1) bornShown.push_back(p.serial);
  ASSERT_FALSE(bornShown.empty());
  runFor(300);

  // Hidden now, yet what was born while shown still draws; what was born hidden never does.
  RecordingCanvas after;
  e.draw(after, e.worldTransform(), e.worldAlpha());
  std::size_t visible = 0;
  for (const Particle& p : e.particles()) {
    const bool shownAtBirth = std::find(bornShown.begin(), bornShown.end(), p.serial) != bornShown.end();
    // Those born in the last 300 ms aren't in bornShown, so this also checks that new births took
    // the 0.
    EXPECT_EQ(p.birthAlpha, shownAtBirth ? 1 : 0);
    if (p.drawnAlpha() > 0) ++visible;
  }
  EXPECT_GT(visible, 0u);
  // Particles with a drawn opacity of 0 produce no image call at all, so the counts match exactly.
  EXPECT_EQ(after.images.size(), visible);

  // The ancestors' opacity still applies.
  scene.setAlpha(0.5);
  RecordingCanvas faded;
  e.draw(faded, e.worldTransform(), e.worldAlpha());
  ASSERT_EQ(faded.images.size(), after.images.size());
  // No frame ran between the two draws, so image i shows the same particle in both lists.
  for (std::size_t i = 0; i < faded.images.size(); ++i)
    EXPECT_NEAR(faded.images[i].alpha, after.images[i].alpha * 0.5, 1e-9);
}

// ---- drawing ----

TEST_F(ParticlesTest, DrawsEachParticleWhereItWasBornAtItsOwnSizeTintAndPivot) {
  particles.createKind("SmokeParticles", smokeKind());
  ParticleKind fire = fireKind();
  particles.createKind("FireParticles", fire);
  ParticleEmitter* e = particles.createEmitter("E", 100, 200, 0);
  particles.attach("SmokeParticles", "E", 2, 99999, 0);
  particles.attach("FireParticles", "E", 3, 99999, 0);
  particles.setEmitterScale("E", 0.2);
  particles.startEmitter("E");
  particles.insertEmitter("E", scene);
  scene.setPosition(10, 20);  // particles are in the scene group's units
  particles.startUpdates();
  // Fire is due at about 333, 667 and 1000 ms and smoke at 500 and 1000 ms. The next birth would
  // come at about 1333 ms, after the short run that follows the move, so no particle takes the new
  // place or scale.
  runFor(1200);
  // Moving the emitter and changing its scale leaves the particles already born alone.
  e->setPosition(250, 50);
  e->setRotation(45);
  particles.setEmitterScale("E", 1);
  // At least one more update runs after the move, which would show if living particles followed
  // their emitter.
  runFor(20);

  RecordingCanvas canvas;
  e->draw(canvas, e->worldTransform(), e->worldAlpha());
  std::size_t i = 0;
  for (const Particle& p : e->particles()) {
    // Skips the same particles that draw leaves out, so that i stays in step with the recorded
    // images.
    if (p.drawnAlpha() <= 0) continue;
    ASSERT_LT(i, canvas.images.size());
    const DrawnImage& d = canvas.images[i++];
    EXPECT_EQ(p.birthScale, 0.2);
    EXPECT_LT(p.y, 200);  // drifted up from where it was born
    const bool smoke = p.kind == particles.kind("SmokeParticles");
    EXPECT_EQ(d.file, smoke ? "smoke.png" : "flame2.png");
    EXPECT_EQ(d.blend, smoke ? BlendMode::Normal : BlendMode::Additive);
    // The pivot lands on the particle's position in content coordinates.
    const Point pivot = d.world.apply({64, smoke ? 80.0 : 64.0});
    // The 10 and 20 are the scene group's offset, which the world transform adds to the particle's
    // own position.
    EXPECT_NEAR(pivot.x, p.x + 10, 1e-6);
    EXPECT_NEAR(pivot.y, p.y + 20, 1e-6);
    // Drawn width: image size x own scale x the emitter scale at birth.
    const Point corner = d.world.apply({0, 0});
    const Point across = d.world.apply({128, 0});
    // The distance between two transformed corners gives the drawn width whatever the rotation. An
    // image 128 wide at own scale 1 is drawn 25.6 wide.
    EXPECT_NEAR(std::hypot(across.x - corner.x, across.y - corner.y), 128 * p.scale * 0.2, 1e-6);
    EXPECT_NEAR(d.alpha, p.alpha, 1e-9);
    if (!smoke) {
      // The tint starts at 255 and changes by a fixed amount per second: at 500 ms red is 245 and
      // green 217.5. The drawn channels are whole numbers, so half a step of rounding is allowed.
      EXPECT_NEAR(d.tint.r, 255 - 20 * p.ageMs / 1000, 0.51);
      EXPECT_NEAR(d.tint.g, 255 - 75 * p.ageMs / 1000, 0.51);
      EXPECT_NEAR(d.tint.b, 255 - 75 * p.ageMs / 1000, 0.51);
    } else {
      EXPECT_EQ(d.tint, (Color{255, 255, 255, 255}));
    }
  }
  // Every recorded image was matched, so nothing was drawn beyond the visible particles.
  EXPECT_EQ(i, canvas.images.size());
  EXPECT_GT(i, 2u);
}

TEST_F(ParticlesTest, TintChangeStopsAtTheEndsOfItsRange) {
  ParticleKind k = steadyKind();
  k.redChange = -20;
  k.greenChange = -75;
  k.blueChange = 40;
  particles.createKind("T", k);
  ParticleEmitter* e = particles.createEmitter("E", 160, 240, 0, false, false);
  // At 100 births a second the first is due after 10 ms, just when the window closes, and the
  // emitter doesn't repeat, so exactly one particle is born.
  particles.attach("T", "E", 100, 10, 0);
  particles.startEmitter("E");
  particles.startUpdates();
  // In 5 s red falls by about 100 and stays in range. Green would fall by about 375, far below 0,
  // and blue would rise from a start already at 255, so both must stop at an end.
  runFor(5000);
  ASSERT_EQ(e->livingCount(), 1u);
  const Particle& p = e->particles().front();
  EXPECT_NEAR(p.red, 255 - 20 * p.ageMs / 1000, 1e-6);
  EXPECT_EQ(p.green, 0);
  EXPECT_EQ(p.blue, 255);
}

// ---- the screen edge ----

struct EdgeCase {
  const char* name;
  // The heading is in degrees clockwise from straight up: 0 moves up, 90 right, 180 down and 270
  // left. Each case starts 10 units from its edge of the 320 x 480 content.
  double x, y, heading;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ScreenEdgeTest : public ParticlesTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ScreenEdgeTest, ParticleDiesWhereItLeavesTheScreen) {
  const EdgeCase& c = GetParam();
  particles.createKind("Dies", steadyKind(100));
  ParticleKind stays = steadyKind(100);
  // The control: it has the same speed and path but may leave the screen, so the edge alone
  // explains the difference between the two.
  stays.diesOffScreen = false;
  particles.createKind("Stays", stays);
  ParticleEmitter* e = particles.createEmitter("E", c.x, c.y, c.heading, false, false);
  // Exactly one of each, born in the first frame.
  particles.attach("Dies", "E", 100, 10, 0);
  particles.attach("Stays", "E", 100, 10, 0);
  particles.startEmitter("E");
  particles.startUpdates();
  runFor(50);  // both born, 10 units from the edge, moving towards it at 100 units/s
  ASSERT_EQ(e->livingCount(), 2u);
  runFor(40);
  // The clock stands at 100 ms, and the particles have moved at most 9 units. Half of their
  // 10-unit width already sticks out or nearly so, yet it is the position that counts.
  EXPECT_EQ(e->livingCount(), 2u);
  runFor(50);
  // At 150 ms they have moved more than 13 units and are past the edge.
  ASSERT_EQ(e->livingCount(), 1u);
  EXPECT_EQ(e->particles().front().kind, particles.kind("Stays"));
}

INSTANTIATE_TEST_SUITE_P(AllFourEdges, ScreenEdgeTest,
                         ::testing::Values(EdgeCase{"top", 160, 10, 0}, EdgeCase{"right", 310, 240, 90},
                                           EdgeCase{"bottom", 160, 470, 180}, EdgeCase{"left", 10, 240, 270}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticlesTest, ScreenEdgeIsJudgedInContentCoordinates) {
  particles.createKind("Dies", steadyKind(100));
  ParticleEmitter* e = particles.createEmitter("E", 160, 100, 180, false, false);
  particles.attach("Dies", "E", 100, 10, 0);
  particles.startEmitter("E");
  particles.insertEmitter("E", scene);
  scene.setY(300);  // the emitter stands at content y 400, 80 units above the bottom
  particles.startUpdates();
  runFor(700);
  // At 100 units a second the 80 units to the bottom take 800 ms, so the particle lives at 700 ms
  // and is gone by 900. Judged by its own y of 100 it would need 3.8 s to reach 480.
  EXPECT_EQ(e->livingCount(), 1u);
  runFor(200);
  EXPECT_EQ(e->livingCount(), 0u);
}

// ---- clearing and names ----

TEST_F(ParticlesTest, ClearRemovesEverythingAndTheNamesCanBeMadeAgainWithNoBacklog) {
  ParticleEmitter& old = buildFire(160, 240, 1);
  runFor(3000);
  ASSERT_GT(particles.livingCount(), 5u);
  // A refused call adds a log line, so an unchanged count later proves that the names were free
  // again.
  const std::size_t linesBefore = log.history().size();

  // The play scene's tear-down: stop, then clear.
  particles.stopUpdates();
  particles.clear();
  EXPECT_EQ(particles.livingCount(), 0u);
  // The old emitter is still a child of the scene, which is why this reference can be used after
  // the clear.
  EXPECT_TRUE(old.particles().empty());
  EXPECT_EQ(particles.emitter("E1"), nullptr);
  EXPECT_EQ(particles.kind("FireParticles"), nullptr);
  EXPECT_EQ(particles.snapshot()["emitters"].size(), 0u);

  // A long while passes before the scene is built again.
  clock.advanceTo(clock.now() + msToUs(60000));
  // The clock was moved by hand, so the frame index must catch up, or the next frame() would ask
  // for a time in the past. At 63 s it becomes 3780.
  frameIndex = clock.now() * 60 / 1'000'000;
  Group rebuilt;
  ParticleEmitter* e = particles.createEmitter("E1", 100, 100, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e, &old);
  EXPECT_TRUE(particles.createKind("FireParticles", fireKind()));
  EXPECT_TRUE(particles.createKind("SparkParticles", sparkKind()));
  EXPECT_TRUE(particles.createKind("SmokeParticles", smokeKind()));
  EXPECT_TRUE(particles.attach("FireParticles", "E1", 3, 99999, 0));
  EXPECT_TRUE(particles.attach("SparkParticles", "E1", 6, 99999, 0));
  EXPECT_TRUE(particles.attach("SmokeParticles", "E1", 2, 99999, 0));
  particles.setEmitterScale("E1", 0.2);
  particles.startEmitter("E1");
  particles.insertEmitter("E1", rebuilt);
  particles.startUpdates();
  EXPECT_EQ(log.history().size(), linesBefore);  // no refusal

  frame();
  // Three kinds at 3, 6 and 2 a second make 11 births a second, so a backlog for the 60 s pause
  // would show as hundreds of particles here.
  EXPECT_LE(particles.livingCount(), 1u);
  runFor(1000);
  EXPECT_NEAR(static_cast<double>(particles.livingCount()), 11, 2);
  // The old node, still in the old scene group, stays empty and inert.
  EXPECT_TRUE(old.particles().empty());
}

TEST_F(ParticlesTest, ClearWhileUpdatingOwesNothingForAStalledFrame) {
  buildFire(160, 240, 1);
  runFor(500);
  // Updates aren't stopped first, so the emitter made below is updated without another
  // startUpdates.
  particles.clear();
  particles.createKind("S", steadyKind());
  particles.createEmitter("E1", 160, 240, 0);
  particles.attach("S", "E1", 100, 99999, 0);
  particles.startEmitter("E1");
  // The next frame comes ten seconds late: at most one longest step is taken.
  clock.advanceTo(clock.now() + msToUs(10000));
  // The listeners are run directly because frame() would set the clock from frameIndex, which
  // knows nothing of the jump.
  frames.run(1000.0 / 60);
  // The most births one capped step can owe at 100 a second, plus one for a fraction carried over.
  EXPECT_LE(static_cast<double>(particles.livingCount()), 100 * Particles::kMaxStepMs / 1000 + 1);
}

struct DuplicateCase {
  const char* name;
  // True tests an emitter name, false a kind name.
  bool emitter;
};

void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.name; }

class DuplicateNameTest : public ParticlesTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateNameTest, IsRefusedWithOneLineAndTheOldOneStays) {
  const DuplicateCase& c = GetParam();
  ParticleKind first = steadyKind();
  ParticleKind second = steadyKind();
  // A different image, so that the check at the end can tell which of the two kinds was kept.
  second.image = "other.png";
  ParticleEmitter* original = nullptr;
  if (c.emitter) {
    original = particles.createEmitter(c.name, 10, 20, 0);
    ASSERT_NE(original, nullptr);
  } else {
    ASSERT_TRUE(particles.createKind(c.name, first));
  }
  const std::size_t before = log.history().size();
  if (c.emitter)
    EXPECT_EQ(particles.createEmitter(c.name, 99, 99, 90), nullptr);
  else
    EXPECT_FALSE(particles.createKind(c.name, second));
  // Exactly one line for the refusal, and it must contain the name that was taken.
  ASSERT_EQ(log.history().size(), before + 1);
  EXPECT_NE(log.history().back().find(c.name), std::string::npos);
  if (c.emitter) {
    ASSERT_EQ(particles.emitter(c.name), original);
    // The refused call asked for x 99 and rotation 90, so the old values show that it didn't alter
    // the existing emitter.
    EXPECT_EQ(original->x(), 10);
    EXPECT_EQ(original->rotation(), 0);
  } else {
    EXPECT_EQ(particles.kind(c.name)->image, "dot.png");
  }
}

INSTANTIATE_TEST_SUITE_P(EmittersAndKinds, DuplicateNameTest,
                         ::testing::Values(DuplicateCase{"E1", true}, DuplicateCase{"FireParticles", false}),
                         [](const auto& info) { return std::string(info.param.emitter ? "Emitter" : "Kind"); });

TEST_F(ParticlesTest, EmitterAndKindNamesAreSeparate) {
  EXPECT_TRUE(particles.createKind("Same", steadyKind()));
  EXPECT_NE(particles.createEmitter("Same", 0, 0, 0), nullptr);
  // The first name is looked up among the kinds and the second among the emitters.
  EXPECT_TRUE(particles.attach("Same", "Same", 1, 100, 0));
}

TEST_F(ParticlesTest, UnknownNamesAreReportedAndChangeNothing) {
  particles.createKind("K", steadyKind());
  particles.createEmitter("E", 0, 0, 0);
  const std::size_t before = log.history().size();
  EXPECT_FALSE(particles.attach("Nope", "E", 1, 100, 0));
  EXPECT_FALSE(particles.attach("K", "Nope", 1, 100, 0));
  EXPECT_FALSE(particles.setEmitterScale("Nope", 2));
  EXPECT_FALSE(particles.startEmitter("Nope"));
  // One line for each of the four refused calls. The count is taken before the two lookups below,
  // so it says nothing about whether those log.
  EXPECT_EQ(log.history().size(), before + 4);
  EXPECT_EQ(particles.emitter("Nope"), nullptr);
  EXPECT_EQ(particles.insertEmitter("Nope", scene), nullptr);
  EXPECT_EQ(scene.numChildren(), 0u);
}

TEST_F(ParticlesTest, AnEmitterIsPlacedOnceAndItsNameOutlivesItsNode) {
  particles.createKind("K", steadyKind());
  particles.createEmitter("E", 0, 0, 0);
  particles.attach("K", "E", 10, 99999, 0);
  particles.startEmitter("E");
  particles.startUpdates();
  {
    Group doomed;
    EXPECT_NE(particles.insertEmitter("E", doomed), nullptr);
    // The emitter already has a place in doomed, so a second placement is refused with null.
    EXPECT_EQ(particles.insertEmitter("E", scene), nullptr);
    runFor(500);
    EXPECT_GT(particles.livingCount(), 0u);
  }
  // Its scene went without a clear: nothing is left to update, and the name stays taken.
  runFor(100);
  EXPECT_EQ(particles.livingCount(), 0u);
  EXPECT_EQ(particles.emitter("E"), nullptr);
  // The node is gone and the lookup gives null, but the name is only released by clear(), after
  // which the same call succeeds.
  EXPECT_EQ(particles.createEmitter("E", 0, 0, 0), nullptr);
  particles.clear();
  EXPECT_NE(particles.createEmitter("E", 0, 0, 0), nullptr);
}

// ---- stopping, repeating and snapshots ----

TEST_F(ParticlesTest, WhileStoppedNothingMovesChangesOrIsBorn) {
  ParticleEmitter& e = buildFire(160, 240, 1);
  runFor(600);  // young enough that none dies in the frame after the restart
  // A copy, not a reference, because it has to keep the values from before the stop.
  const std::vector<Particle> frozen = e.particles();
  particles.stopUpdates();
  EXPECT_FALSE(particles.updating());
  // Stopping takes the listener off the frame list, so a stopped system costs nothing per frame.
  EXPECT_EQ(frames.liveCount(), 0u);
  // The clock still advances by 5 s here; only the particles stand still.
  runFor(5000);
  ASSERT_EQ(e.particles().size(), frozen.size());
  for (std::size_t i = 0; i < frozen.size(); ++i) {
    EXPECT_EQ(e.particles()[i].serial, frozen[i].serial);
    EXPECT_EQ(e.particles()[i].x, frozen[i].x);
    EXPECT_EQ(e.particles()[i].y, frozen[i].y);
    EXPECT_EQ(e.particles()[i].alpha, frozen[i].alpha);
    EXPECT_EQ(e.particles()[i].ageMs, frozen[i].ageMs);
  }
  // Started again: one frame's worth of time passes, not the stop's five seconds.
  particles.startUpdates();
  particles.startUpdates();
  // The second start changed nothing; two listeners would age the particles twice per frame.
  EXPECT_EQ(frames.liveCount(), 1u);
  frame();
  ASSERT_FALSE(e.particles().empty());
  EXPECT_EQ(e.particles().front().serial, frozen.front().serial);
  // Clock times are whole microseconds, so a frame lasts 16666 or 16667 us and the age can differ
  // slightly from 1000 / 60 ms.
  EXPECT_NEAR(e.particles().front().ageMs, frozen.front().ageMs + 1000.0 / 60, 1e-3);
}

// Living particles by kind.
std::map<const ParticleKind*, int> countByKind(const ParticleEmitter& e) {
  std::map<const ParticleKind*, int> n;
  // Kinds are compared by address. One without living particles has no entry, and indexing the
  // result with it then gives 0.
  for (const Particle& p : e.particles()) ++n[p.kind.get()];
  return n;
}

TEST_F(ParticlesTest, RepeatRestartsEveryWindowOnceAllHaveEnded) {
  for (bool repeat : {true, false}) {
    SCOPED_TRACE(repeat ? "repeat on" : "repeat off");
    // Frees the names for the second pass; on the first there is nothing to remove.
    particles.clear();
    particles.createKind("Short", steadyKind());
    particles.createKind("Long", steadyKind());
    particles.createKind("Late", steadyKind());
    ParticleEmitter* e = particles.createEmitter("E", 160, 240, 0, false, repeat);
    particles.attach("Short", "E", 10, 500, 0);
    particles.attach("Long", "E", 10, 1000, 0);
    // Opens at 600 ms and closes at 800. The windows restart together only when the longest, the
    // 1000 ms one, has ended.
    particles.attach("Late", "E", 10, 200, 600);
    particles.startEmitter("E");
    particles.startUpdates();
    const ParticleKind* shortKind = particles.kind("Short").get();
    const ParticleKind* longKind = particles.kind("Long").get();
    const ParticleKind* lateKind = particles.kind("Late").get();

    runFor(300);
    EXPECT_EQ(countByKind(*e)[lateKind], 0);  // its delay has not passed
    runFor(300);
    EXPECT_NEAR(countByKind(*e)[shortKind], 5, 1);
    runFor(390);
    auto n = countByKind(*e);
    EXPECT_NEAR(n[shortKind], 5, 1);  // its window ended at 500 ms
    EXPECT_NEAR(n[longKind], 10, 1);
    EXPECT_NEAR(n[lateKind], 2, 1);
    // The clock is now about 1500 ms into this pass. With repeat, the second round has given Short
    // and Long 5 more each, but Late opens again only at 1600 ms.
    runFor(510);
    n = countByKind(*e);
    EXPECT_NEAR(n[shortKind], repeat ? 10 : 5, 1);
    EXPECT_NEAR(n[longKind], repeat ? 15 : 10, 1);
    EXPECT_NEAR(n[lateKind], 2, 1);
    runFor(1000);
    // At about 2500 ms the second Late window, from 1600 to 1800 ms, has added its 2, and the
    // third has yet to open.
    EXPECT_NEAR(countByKind(*e)[lateKind], repeat ? 4 : 2, 1);
  }
}

TEST_F(ParticlesTest, NothingIsBornBeforeTheEmitterStarts) {
  particles.createKind("K", steadyKind());
  ParticleEmitter* e = particles.createEmitter("E", 160, 240, 0);
  particles.attach("K", "E", 10, 99999, 0);
  particles.startUpdates();
  runFor(1000);
  EXPECT_EQ(e->livingCount(), 0u);
  particles.startEmitter("E");
  runFor(1000);
  // The birth windows count from startEmitter; if the idle second counted too, there would be
  // about 20.
  EXPECT_NEAR(static_cast<double>(e->livingCount()), 10, 1);
}

TEST_F(ParticlesTest, SnapshotListsEmittersWithTheirLivingCounts) {
  ParticleEmitter& e = buildFire(160, 240, 1);
  runFor(2000);
  const nlohmann::json s = particles.snapshot();
  ASSERT_EQ(s["emitters"].size(), 1u);
  const auto& j = s["emitters"][0];
  EXPECT_EQ(j["name"], "E1");
  // The position set after creation is reported, not the 100, 100 that the emitter was created
  // with.
  EXPECT_EQ(j["x"], 160);
  EXPECT_EQ(j["y"], 240);
  EXPECT_EQ(j["alpha"], 1);
  EXPECT_EQ(j["scale"], 0.2);
  EXPECT_EQ(j["living"], e.livingCount());
  EXPECT_EQ(s["living"], particles.livingCount());
  EXPECT_GT(particles.livingCount(), 0u);
}

TEST_F(ParticlesTest, KindWithoutSizeTakesTheFileSizeOrAReportedPlaceholder) {
  const std::size_t before = log.history().size();
  ParticleKind k = steadyKind();
  // A size of 0 asks for the image file's own size. This file can't be found, so the kind is still
  // created, with a width of 32 and one log line that names the file.
  k.width = 0;
  k.height = 0;
  k.image = "no-such-particle.png";
  ASSERT_TRUE(particles.createKind("K", k));
  EXPECT_EQ(particles.kind("K")->width, 32);
  ASSERT_EQ(log.history().size(), before + 1);
  EXPECT_NE(log.history().back().find("no-such-particle.png"), std::string::npos);
}

}  // namespace
}  // namespace zorbel::engine

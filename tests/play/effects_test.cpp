// The play screen's effects at the moments of a played game: the fire and the marker on
// a mark, their end at the landing, the explosion and the flying score of a hit, the
// shimmers and cube animations, and the tear-down on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "auto_player.hpp"
#include "engine/display/text.hpp"
#include "engine/sprite.hpp"
#include "play_world.hpp"

namespace zorbel::testing {
namespace {

using engine::Color;
using engine::DisplayObject;
using engine::Group;
using engine::Particle;
using engine::ParticleEmitter;
using engine::ParticleKind;
using engine::Sprite;
using engine::Text;

constexpr Color kGold{150, 150, 100, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kGrey{100, 100, 100, 255};

AutoPlayer playerFor(PlayWorld& w) {
  return AutoPlayer([&w] { return w.state(); }, [&w](const std::string& l) { return w.run(l); });
}

Group& sceneGroup(PlayWorld& w) { return *w.engine.scenes.currentGroup(); }

std::vector<DisplayObject*> named(const Group& g, const std::string& name) {
  std::vector<DisplayObject*> out;
  for (const auto& c : g.children())
    if (c->name() == name) out.push_back(c.get());
  return out;
}

DisplayObject* child(const Group& g, const std::string& name) {
  auto all = named(g, name);
  return all.empty() ? nullptr : all.front();
}

ParticleEmitter* fire(PlayWorld& w) { return w.particles.emitter("E1"); }

// Particles that show, or will show, anything: born while E1 was shown.
int seen(const ParticleEmitter& e) {
  int n = 0;
  for (const Particle& p : e.particles()) n += p.birthAlpha > 0 ? 1 : 0;
  return n;
}

bool sameColor(Color a, Color b) { return a == b; }

void expectFill(const DisplayObject* square, Color top, Color bottom) {
  const auto* r = dynamic_cast<const engine::Rect*>(square);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(sameColor(r->top(), top)) << square->name();
  EXPECT_TRUE(sameColor(r->bottom(), bottom)) << square->name();
}

// Begin, then the first question's target and the moment the game began.
struct Started {
  double t0 = 0;
  int target = 0;
  json game;
};

Started beginFirstTurn(PlayWorld& w) {
  Started s;
  s.t0 = w.nowMs();
  w.run("tap beginGame");
  w.wait(400);  // WIN2 has faded out
  s.game = w.state()["game"];
  s.target = AutoPlayer::spaceWithValue(s.game, s.game["answer"].get<std::int64_t>()).value_or(0);
  return s;
}

// The column of the cube whose first move ends on `target`.
int columnOf(const json& game, int target) { return (target - game["levelStepper"].get<int>()) % 6 + 1; }

TEST(Effects, TheFireIsSetUpHiddenAt100x100AndEmitsFromTheStart) {
  PlayWorld w;
  w.enter(1, 1);
  const Group& g = sceneGroup(w);
  ParticleEmitter* e = fire(w);
  ASSERT_NE(e, nullptr);
  // Put in the scene group right above the bar, hidden, with updates running.
  ASSERT_EQ(e->parent(), &g);
  const std::size_t at = g.indexOf(*e);
  ASSERT_GT(at, 0u);
  EXPECT_EQ(g.child(at - 1).name(), "bar");
  EXPECT_TRUE(w.particles.updating());
  const json emitter = w.state()["game"]["emitter"];
  EXPECT_EQ(emitter["name"], "E1");
  EXPECT_DOUBLE_EQ(emitter["x"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(emitter["y"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(emitter["alpha"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(emitter["scale"].get<double>(), 0.2);
  ASSERT_EQ(e->livingCount(), 0u);

  // One second of emission: the kinds come in their order of attachment, at their rates,
  // all from the emitter's point (sparks on a line of 10 units either side).
  w.particles.update(1000);
  const auto fireKind = w.particles.kind("FireParticles");
  const auto sparkKind = w.particles.kind("SparkParticles");
  const auto smokeKind = w.particles.kind("SmokeParticles");
  ASSERT_TRUE(fireKind && sparkKind && smokeKind);
  std::vector<const ParticleKind*> order;
  for (const Particle& p : e->particles()) {
    order.push_back(p.kind.get());
    EXPECT_DOUBLE_EQ(p.birthAlpha, 0);
    EXPECT_DOUBLE_EQ(p.birthScale, 0.2);
    EXPECT_NEAR(p.x, 100, p.kind == sparkKind ? 10 : 0);
  }
  std::vector<const ParticleKind*> expected(3, fireKind.get());
  expected.insert(expected.end(), 6, sparkKind.get());
  expected.insert(expected.end(), 2, smokeKind.get());
  EXPECT_EQ(order, expected);

  // Nothing of it is ever seen until a mark.
  w.wait(3000);
  EXPECT_GT(e->livingCount(), 5u);
  EXPECT_EQ(seen(*e), 0);
  EXPECT_EQ(w.state()["game"]["emitter"]["living"].get<std::size_t>(), w.particles.livingCount());
}

// Every setting of the three kinds as the scene hands them to the particle facility.
struct KindSetting {
  const char* name;
  double ParticleKind::*field;
  double fire, spark, smoke;
};

TEST(Effects, TheThreeKindsCarryTheGamesSettings) {
  PlayWorld w;
  w.enter(1, 1);
  const auto f = w.particles.kind("FireParticles");
  const auto s = w.particles.kind("SparkParticles");
  const auto m = w.particles.kind("SmokeParticles");
  ASSERT_TRUE(f && s && m);
  const KindSetting table[] = {
      {"width", &ParticleKind::width, 128, 8, 128},
      {"height", &ParticleKind::height, 128, 16, 128},
      {"pivotX", &ParticleKind::pivotX, 0, 0, 0},
      {"pivotY", &ParticleKind::pivotY, 0, 0, 16},
      {"startSpeed", &ParticleKind::startSpeed, 0, 0, 50},
      {"extraStartSpeed", &ParticleKind::extraStartSpeed, 25, 0, 25},
      {"speedChange", &ParticleKind::speedChange, 1, 0, -0.5},
      {"weight", &ParticleKind::weight, -0.05, 0.2, -0.03},
      {"startAlpha", &ParticleKind::startAlpha, 0, 0.2, 0},
      {"alphaVariation", &ParticleKind::alphaVariation, 0, 0, 0},
      {"fadeInSpeed", &ParticleKind::fadeInSpeed, 1, 1, 0.45},
      {"fadeOutDelayMs", &ParticleKind::fadeOutDelayMs, 1000, 1000, 2000},
      {"fadeOutSpeed", &ParticleKind::fadeOutSpeed, -1.5, -2, -0.5},
      {"startScale", &ParticleKind::startScale, 0.05, 0.5, 0.1},
      {"extraStartScale", &ParticleKind::extraStartScale, 0.5, 0.5, 0.75},
      {"scaleInSpeed", &ParticleKind::scaleInSpeed, 0.5, 0.1, 0.4},
      {"scaleOutDelayMs", &ParticleKind::scaleOutDelayMs, 1500, 500, 3000},
      {"scaleOutSpeed", &ParticleKind::scaleOutSpeed, -0.75, -2, -0.01},
      {"startRotation", &ParticleKind::startRotation, 0, 0, 0},
      {"rotationChange", &ParticleKind::rotationChange, 30, 0, 20},
      {"birthRadius", &ParticleKind::birthRadius, 0, 50, 0},
      {"lifetimeMs", &ParticleKind::lifetimeMs, 2000, 2000, 7000},
      {"redChange", &ParticleKind::redChange, -20, -20, 0},
      {"greenChange", &ParticleKind::greenChange, -75, -75, 0},
      {"blueChange", &ParticleKind::blueChange, -75, -75, 0},
  };
  for (const KindSetting& k : table) {
    SCOPED_TRACE(k.name);
    EXPECT_DOUBLE_EQ((*f).*k.field, k.fire);
    EXPECT_DOUBLE_EQ((*s).*k.field, k.spark);
    EXPECT_DOUBLE_EQ((*m).*k.field, k.smoke);
  }
  EXPECT_EQ(f->image, "flame2.png");
  EXPECT_EQ(s->image, "flame2.png");
  EXPECT_EQ(m->image, "smoke.png");
  EXPECT_EQ(f->blend, engine::BlendMode::Additive);
  EXPECT_EQ(s->blend, engine::BlendMode::Additive);
  EXPECT_EQ(m->blend, engine::BlendMode::Normal);
  EXPECT_EQ(f->birthPlace, engine::BirthPlace::Point);
  EXPECT_EQ(s->birthPlace, engine::BirthPlace::Line);
  EXPECT_EQ(m->birthPlace, engine::BirthPlace::Point);
  for (const auto& k : {f, m}) {
    EXPECT_TRUE(k->randomStartRotation);
    EXPECT_DOUBLE_EQ(k->startRotationMin, 1);
    EXPECT_DOUBLE_EQ(k->startRotationMax, 360);
  }
  EXPECT_FALSE(s->randomStartRotation);
  for (const auto& k : {f, s, m}) {
    EXPECT_FALSE(k->addEmitterRotation);
    EXPECT_TRUE(k->diesOffScreen);
  }
}

TEST(Effects, EverySpaceShimmersAndEveryCubeAnimatesWithoutEnd) {
  PlayWorld w;
  w.enter(3, 2);
  const Group& g = sceneGroup(w);
  int shimmers = 0;
  for (std::size_t i = 0; i + 1 < g.numChildren(); ++i) {
    const DisplayObject& square = g.child(i);
    if (square.name().rfind("space", 0) != 0) continue;
    SCOPED_TRACE(square.name());
    const auto* sh = dynamic_cast<const Sprite*>(&g.child(i + 1));
    ASSERT_NE(sh, nullptr);
    ++shimmers;
    EXPECT_EQ(sh->frameCount(), 8u);
    EXPECT_EQ(sh->file(), "square1.png");
    EXPECT_DOUBLE_EQ(sh->width(), 45);
    EXPECT_DOUBLE_EQ(sh->speed(), 0.4);
    EXPECT_TRUE(sh->playing());
    EXPECT_DOUBLE_EQ(sh->xScale(), 1.35);
    EXPECT_DOUBLE_EQ(sh->yScale(), 1.35);
    EXPECT_DOUBLE_EQ(sh->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(sh->contentCentre().x, square.contentCentre().x);
    EXPECT_DOUBLE_EQ(sh->contentCentre().y, square.contentCentre().y);
    EXPECT_FALSE(static_cast<bool>(sh->touchHandler()));
  }
  EXPECT_EQ(shimmers, 48);

  w.run("tap beginGame");
  std::vector<const Sprite*> looks;
  for (int i = 1; i <= 6; ++i) {
    const auto* cube = dynamic_cast<const Group*>(child(g, "cube" + std::to_string(i)));
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->numChildren(), 1u);
    const auto* look = dynamic_cast<const Sprite*>(&cube->child(0));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->frameCount(), 6u);
    EXPECT_EQ(look->file(), "cube1.png");
    EXPECT_DOUBLE_EQ(look->width(), 56);
    EXPECT_DOUBLE_EQ(look->speed(), 0.7);
    EXPECT_DOUBLE_EQ(look->xScale(), 0.8);
    EXPECT_DOUBLE_EQ(look->rotation(), 200);
    // Centred on the cube's own point, which is its space's centre.
    EXPECT_DOUBLE_EQ(look->x(), 0);
    EXPECT_DOUBLE_EQ(look->y(), 0);
    looks.push_back(look);
  }
  // Both keep going through a whole turn.
  w.wait(4000);
  for (const Sprite* look : looks) EXPECT_TRUE(look->playing());
  const auto* sh = dynamic_cast<const Sprite*>(child(g, "shimmer"));
  ASSERT_NE(sh, nullptr);
  EXPECT_TRUE(sh->playing());
}

enum class Choice { Hit, Miss };

class MarkEffect : public ::testing::TestWithParam<Choice> {};

TEST_P(MarkEffect, FireAndMarkerShowOnTheSpaceUntilTheLanding) {
  PlayWorld w;
  w.enter(1, 1);
  const Group& g = sceneGroup(w);
  const Started st = beginFirstTurn(w);
  ASSERT_NE(st.target, 0);
  const int marked = GetParam() == Choice::Hit ? st.target : (st.target == 20 ? 21 : 20);
  ASSERT_EQ(w.run("tapspace " + std::to_string(marked))["hit"], "space" + std::to_string(marked));
  json s = w.state();
  const DisplayObject* square = child(g, "space" + std::to_string(marked));
  ASSERT_NE(square, nullptr);
  const json emitter = s["game"]["emitter"];
  EXPECT_DOUBLE_EQ(emitter["x"].get<double>(), square->x());
  EXPECT_DOUBLE_EQ(emitter["y"].get<double>(), square->y());
  EXPECT_DOUBLE_EQ(emitter["alpha"].get<double>(), 1);
  EXPECT_EQ(s["game"]["marker"]["visible"], true);
  EXPECT_EQ(s["game"]["marker"]["top"], true);
  expectFill(square, kGold, kGrey);
  for (int id : {1, 7, 48}) {
    if (id != marked) expectFill(child(g, "space" + std::to_string(id)), kGold, kBlack);
  }

  // A second on, the fire has built up on the space: flames near full strength.
  w.wait(1000);
  const ParticleEmitter* e = fire(w);
  ASSERT_NE(e, nullptr);
  const auto fireKind = w.particles.kind("FireParticles");
  double strongest = 0;
  for (const Particle& p : e->particles()) {
    if (p.kind != fireKind || p.birthAlpha == 0) continue;
    EXPECT_DOUBLE_EQ(p.x, square->x());
    EXPECT_LE(p.y, square->y());
    strongest = std::max(strongest, p.drawnAlpha());
  }
  EXPECT_GT(strongest, 0.5);

  // The landing: the marker and the emitter go at once, the space is plain again,
  // and what was born while shown fades out by itself.
  w.waitUntil(st.t0 + 5000);
  s = w.state();
  EXPECT_DOUBLE_EQ(s["game"]["emitter"]["alpha"].get<double>(), 0);
  EXPECT_EQ(s["game"]["marker"]["visible"], false);
  for (const auto& sp : s["game"]["spaces"]) {
    expectFill(child(g, "space" + std::to_string(sp["id"].get<int>())), kGold, kBlack);
  }
  EXPECT_GT(seen(*e), 0);
  w.wait(4000);
  for (const Particle& p : e->particles()) EXPECT_DOUBLE_EQ(p.drawnAlpha(), 0);
  EXPECT_GT(e->livingCount(), 0u);  // still emitting, unseen
}

INSTANTIATE_TEST_SUITE_P(HitOrMiss, MarkEffect, ::testing::Values(Choice::Hit, Choice::Miss),
                         [](const auto& info) { return info.param == Choice::Hit ? "Hit" : "Miss"; });

class HitEffects : public ::testing::TestWithParam<int> {};

TEST_P(HitEffects, ExplosionAtTheCubeAndTheLabelsNumberFliesToTheScore) {
  const int operation = GetParam();
  PlayWorld w;
  w.enter(operation, 1);
  Group& g = sceneGroup(w);
  const Started st = beginFirstTurn(w);
  ASSERT_NE(st.target, 0);
  const int column = columnOf(st.game, st.target);
  const auto* label = dynamic_cast<const Text*>(child(g, "label" + std::to_string(st.target)));
  ASSERT_NE(label, nullptr);
  const json& space = st.game["spaces"][static_cast<std::size_t>(st.target - 1)];
  ASSERT_EQ(w.run("tapspace " + std::to_string(st.target))["hit"], "space" + std::to_string(st.target));

  const double landed = st.t0 + 5000;
  w.waitUntil(landed);
  const json s = w.state();
  ASSERT_EQ(s["game"]["score"], st.target);
  const json& cube = s["game"]["cubes"][static_cast<std::size_t>(column - 1)];
  ASSERT_FALSE(cube["visible"].get<bool>());

  // The explosion where the cube landed, on top of everything.
  auto* boom = dynamic_cast<Sprite*>(child(g, "explosion"));
  ASSERT_NE(boom, nullptr);
  EXPECT_EQ(&g.child(g.numChildren() - 1), boom);
  EXPECT_DOUBLE_EQ(boom->x(), cube["x"].get<double>());
  EXPECT_DOUBLE_EQ(boom->y(), cube["y"].get<double>());
  EXPECT_DOUBLE_EQ(boom->x(), space["x"].get<double>());
  EXPECT_DOUBLE_EQ(boom->y(), space["y"].get<double>());
  EXPECT_DOUBLE_EQ(boom->alpha(), 0.6);
  EXPECT_DOUBLE_EQ(boom->xScale(), 0.7);
  EXPECT_DOUBLE_EQ(boom->width(), 96);
  EXPECT_EQ(boom->frameCount(), 9u);
  EXPECT_EQ(boom->file(), "explode1.png");
  EXPECT_DOUBLE_EQ(boom->speed(), 0.5);
  EXPECT_TRUE(boom->removeAtEnd());
  const std::weak_ptr<void> boomLife = boom->lifeToken();

  // The text shows the number written on the space: under Multiply and Division the composite.
  auto* text = dynamic_cast<Text*>(child(g, "flyingScore"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), label->text());
  EXPECT_EQ(text->text(), std::to_string(space["value"].get<std::int64_t>()));
  if (operation >= 3) {
    EXPECT_NE(text->text(), std::to_string(st.target));
  }
  EXPECT_EQ(text->font(), "Harrowprint");
  EXPECT_DOUBLE_EQ(text->fontSize(), 24);
  EXPECT_TRUE(sameColor(text->color(), Color{255, 255, 255, 255}));

  struct Moment {
    double ms, x, y, alpha, scale;
  };
  const double lx = label->x(), ly = label->y();
  const Moment path[] = {{0, lx, ly, 0, 0.5},
                         {250, (lx + 160) / 2, (ly + 240) / 2, 0.5, 0.75},
                         {500, 160, 240, 1, 1},
                         {750, 215, 355, 0.5, 0.75},
                         {1000, 270, 470, 0, 0.5},
                         {3000, 270, 470, 0, 0.5}};
  for (const Moment& m : path) {
    SCOPED_TRACE(m.ms);
    w.waitUntil(landed + m.ms);
    w.engine.sampleNow();
    EXPECT_NEAR(text->x(), m.x, 1e-9);
    EXPECT_NEAR(text->y(), m.y, 1e-9);
    EXPECT_NEAR(text->alpha(), m.alpha, 1e-9);
    EXPECT_NEAR(text->xScale(), m.scale, 1e-9);
    EXPECT_NEAR(text->yScale(), m.scale, 1e-9);
    if (m.ms == 250) {
      EXPECT_FALSE(boomLife.expired()) << "the explosion is still playing";
      EXPECT_TRUE(boom->playing());
    }
    if (m.ms >= 1000) {
      EXPECT_TRUE(boomLife.expired()) << "the explosion has removed itself";
    }
  }
  // The spent text stays in the group, transparent.
  EXPECT_EQ(child(g, "flyingScore"), text);
  EXPECT_EQ(child(g, "explosion"), nullptr);
}

std::string operationName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"", "Add", "Subtract", "Multiply", "Division"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Operations, HitEffects, ::testing::Values(1, 2, 3, 4), operationName);

TEST(Effects, APerfectGameLeavesOneSpentTextPerHitAndEveryExplosionGone) {
  PlayWorld w;
  w.enter(3, 1);
  AutoPlayer player = playerFor(w);
  AutoPlayer::Options o;
  o.stopAtBonus = true;
  const AutoPlayer::Game game = player.playGame(o);
  ASSERT_FALSE(game.bonusQuestion.empty());
  w.wait(1000);
  const Group& g = sceneGroup(w);
  std::vector<std::string> hits;
  for (const AutoPlayer::Turn& t : game.turns)
    if (t.tapped != 0 && t.tapped == t.target) hits.push_back(std::to_string(t.answer));
  ASSERT_EQ(hits.size(), 5u);
  std::vector<std::string> texts;
  for (const DisplayObject* d : named(g, "flyingScore")) {
    texts.push_back(dynamic_cast<const Text&>(*d).text());
    EXPECT_DOUBLE_EQ(d->alpha(), 0);
    EXPECT_DOUBLE_EQ(d->x(), 270);
    EXPECT_DOUBLE_EQ(d->y(), 470);
  }
  EXPECT_EQ(texts, hits);
  EXPECT_TRUE(named(g, "explosion").empty());
  const json s = w.state();
  EXPECT_DOUBLE_EQ(s["game"]["emitter"]["alpha"].get<double>(), 0);
  EXPECT_EQ(s["game"]["marker"]["visible"], false);
}

TEST(Effects, LeavingDuringAFlightCancelsItAndClearsEveryParticle) {
  PlayWorld w;
  w.enter(1, 1);
  Group& g = sceneGroup(w);
  const Started st = beginFirstTurn(w);
  ASSERT_EQ(w.run("tapspace " + std::to_string(st.target))["hit"], "space" + std::to_string(st.target));
  w.waitUntil(st.t0 + 5000 + 250);
  w.engine.sampleNow();
  auto* text = dynamic_cast<Text*>(child(g, "flyingScore"));
  ASSERT_NE(text, nullptr);
  const std::weak_ptr<void> life = text->lifeToken();
  const double x = text->x(), y = text->y(), a = text->alpha();
  ASSERT_GT(a, 0);
  ASSERT_GT(w.particles.livingCount(), 0u);
  ASSERT_GT(seen(*fire(w)), 0);

  ASSERT_EQ(w.run("tap Go_menu")["hit"], "Go_menu");
  EXPECT_EQ(w.particles.livingCount(), 0u);
  EXPECT_FALSE(w.particles.updating());
  EXPECT_EQ(fire(w), nullptr);
  // The old screen is still drawn while the menu comes in; its text has stopped.
  w.wait(150);
  w.engine.sampleNow();
  ASSERT_FALSE(life.expired());
  EXPECT_DOUBLE_EQ(text->x(), x);
  EXPECT_DOUBLE_EQ(text->y(), y);
  EXPECT_DOUBLE_EQ(text->alpha(), a);
  EXPECT_EQ(w.particles.livingCount(), 0u);
  w.wait(1000);
  EXPECT_EQ(w.engine.scenes.current(), "menu");
  EXPECT_EQ(w.particles.livingCount(), 0u);
}

struct RebuildCase {
  const char* name;
  const char* control;
  int levelAfter;
};

class Rebuild : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(Rebuild, SetsTheFireUpAgainUnderTheSameNames) {
  const RebuildCase& c = GetParam();
  PlayWorld w;
  w.setBest("addLevel2", 10);
  w.enter(1, 2);
  const Started st = beginFirstTurn(w);
  ASSERT_EQ(w.run("tapspace " + std::to_string(st.target))["hit"], "space" + std::to_string(st.target));
  w.wait(1000);
  ASSERT_GT(seen(*fire(w)), 0);
  w.state();  // drops the log so far

  ASSERT_EQ(w.run(std::string("tap ") + c.control)["hit"], c.control);
  ASSERT_EQ(w.engine.scenes.current(), "level");
  EXPECT_EQ(w.selection.levelRange, c.levelAfter);
  ParticleEmitter* e = fire(w);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->parent(), w.engine.scenes.currentGroup());
  EXPECT_EQ(e->livingCount(), 0u);
  EXPECT_EQ(w.particles.livingCount(), 0u);
  EXPECT_TRUE(w.particles.updating());
  json s = w.state();
  for (const auto& line : s["log"]) {
    const std::string l = line.get<std::string>();
    EXPECT_EQ(l.find("already in use"), std::string::npos) << l;
    EXPECT_EQ(l.find("no emitter named"), std::string::npos) << l;
    EXPECT_EQ(l.find("no particle kind named"), std::string::npos) << l;
  }
  EXPECT_DOUBLE_EQ(s["game"]["emitter"]["x"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(s["game"]["emitter"]["y"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(s["game"]["emitter"]["alpha"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(s["game"]["emitter"]["scale"].get<double>(), 0.2);
  for (const char* kind : {"FireParticles", "SparkParticles", "SmokeParticles"})
    EXPECT_NE(w.particles.kind(kind), nullptr) << kind;
  // A fresh clock: no backlog, and all of it unseen.
  w.wait(100);
  EXPECT_LE(w.particles.livingCount(), 2u);
  w.wait(2000);
  EXPECT_GT(w.particles.livingCount(), 5u);
  EXPECT_EQ(seen(*e), 0);
}

INSTANTIATE_TEST_SUITE_P(Controls, Rebuild,
                         ::testing::Values(RebuildCase{"Reload", "Reload", 2}, RebuildCase{"Next", "Next_Level", 3},
                                           RebuildCase{"Previous", "Previous", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::testing

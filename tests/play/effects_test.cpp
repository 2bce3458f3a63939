// The play screen's effects as a player sees them: fire on the marked space only while it
// is marked, an explosion that goes by itself, the hit number flying to the score, spaces
// and cubes that keep moving, and nothing left over once the screen is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "auto_player.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/text.hpp"
#include "engine/sprite.hpp"
#include "node_walk.hpp"
#include "play_world.hpp"

namespace zorbel::testing {
namespace {

using engine::DisplayObject;
using engine::Group;
using engine::Particle;
using engine::ParticleEmitter;
using engine::Sprite;
using engine::Text;

Group& sceneGroup(PlayWorld& w) { return *w.engine.scenes.currentGroup(); }

// ---- helpers ----

std::vector<DisplayObject*> named(const Group& g, const std::string& name) { return nodesNamed(g, name); }

DisplayObject* child(const Group& g, const std::string& name) {
  auto all = named(g, name);
  return all.empty() ? nullptr : all.front();
}

const DisplayObject& square(PlayWorld& w, int id) {
  const DisplayObject* sq = child(sceneGroup(w), "space" + std::to_string(id));
  EXPECT_NE(sq, nullptr) << id;
  return *sq;
}

ParticleEmitter* fire(PlayWorld& w) { return w.particles.emitter("E1"); }

// Particles a player can see now.
std::vector<const Particle*> visible(const ParticleEmitter& e) {
  std::vector<const Particle*> out;
  for (const Particle& p : e.particles())
    if (p.drawnAlpha() > 0.01) out.push_back(&p);
  return out;
}

// Visible flames (not sparks or smoke, which drift) standing on the column through x.
int flamesAt(PlayWorld& w, double x) {
  const auto flame = w.particles.kind("FireParticles");
  int n = 0;
  for (const Particle* p : visible(*fire(w))) n += p->kind == flame && p->x == x ? 1 : 0;
  return n;
}

bool inside(const engine::gui::Bounds& b, double x, double y) {
  return x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h;
}

// The frames each sprite shows over `ms`, sampled every frame.
std::vector<std::set<std::size_t>> framesShown(PlayWorld& w, const std::vector<const Sprite*>& sprites, double ms) {
  std::vector<std::set<std::size_t>> seen(sprites.size());
  for (double t = 0;; t += engine::Engine::kFrameMs) {
    for (std::size_t i = 0; i < sprites.size(); ++i) seen[i].insert(sprites[i]->frame());
    if (t >= ms) return seen;
    w.wait(engine::Engine::kFrameMs);
  }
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

// Waits, a frame at a time, until a space may be marked again; false after 20 s of waiting.
bool waitForAMark(PlayWorld& w) {
  for (int i = 0; i < 1200; ++i) {
    if (w.state()["game"]["canMark"] == true) return true;
    w.wait(engine::Engine::kFrameMs);
  }
  return false;
}

// The column of the cube whose first move ends on `target`.
int columnOf(const json& game, int target) { return (target - game["levelStepper"].get<int>()) % 6 + 1; }

// ---- the fire and the marker ----

TEST(Effects, NoFireShowsBeforeASpaceIsMarked) {
  PlayWorld w;
  w.enter(1, 1);
  ParticleEmitter* e = fire(w);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->parent(), &sceneGroup(w));
  w.run("tap beginGame");
  w.wait(3000);
  EXPECT_GT(e->livingCount(), 0u);  // it burns from the start, unseen, so a mark shows it at full strength
  EXPECT_TRUE(visible(*e).empty());
  EXPECT_FALSE(w.state()["game"]["marker"]["visible"].get<bool>());
}

enum class Choice { Hit, Miss };

class MarkEffect : public ::testing::TestWithParam<Choice> {};

TEST_P(MarkEffect, TheFireAndMarkerShowOnTheMarkedSpaceUntilTheCubeLands) {
  PlayWorld w;
  w.enter(1, 1);
  const Started st = beginFirstTurn(w);
  ASSERT_NE(st.target, 0);
  const int marked = GetParam() == Choice::Hit ? st.target : (st.target == 20 ? 21 : 20);
  const int other = marked == 7 ? 8 : 7;
  const auto fillOf = [&](int id) {
    const auto& r = dynamic_cast<const engine::Rect&>(square(w, id));
    return std::pair{r.top(), r.bottom()};
  };
  const auto plain = fillOf(marked);
  ASSERT_EQ(w.run("tapspace " + std::to_string(marked))["hit"], "space" + std::to_string(marked));
  const DisplayObject& sq = square(w, marked);

  // The marker sits on the space, in front of everything; the space is drawn marked, the others not.
  json s = w.state();
  EXPECT_TRUE(s["game"]["marker"]["visible"].get<bool>());
  EXPECT_TRUE(s["game"]["marker"]["top"].get<bool>());
  EXPECT_DOUBLE_EQ(s["game"]["marker"]["x"].get<double>(), sq.x());
  EXPECT_DOUBLE_EQ(s["game"]["marker"]["y"].get<double>(), sq.y());
  EXPECT_NE(fillOf(marked), plain);
  EXPECT_EQ(fillOf(other), plain);

  // Within a second the flames stand on the space and rise from it.
  w.wait(1000);
  EXPECT_GT(flamesAt(w, sq.x()), 0);
  double strongest = 0;
  for (const Particle* p : visible(*fire(w))) {
    EXPECT_LE(p->y, sq.y() + 10);
    strongest = std::max(strongest, p->drawnAlpha());
  }
  EXPECT_GT(strongest, 0.5);

  // The landing takes the marker and the mark away at once; the flames die down by themselves.
  w.waitUntil(st.t0 + 5000);
  s = w.state();
  EXPECT_FALSE(s["game"]["marker"]["visible"].get<bool>());
  EXPECT_EQ(fillOf(marked), plain);
  w.wait(4000);
  EXPECT_TRUE(visible(*fire(w)).empty());
  EXPECT_GT(fire(w)->livingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(HitOrMiss, MarkEffect, ::testing::Values(Choice::Hit, Choice::Miss),
                         [](const auto& info) { return info.param == Choice::Hit ? "Hit" : "Miss"; });

TEST(Effects, TheFireMovesWithTheMarkerToTheNextMarkedSpace) {
  PlayWorld w;
  w.enter(1, 1);
  beginFirstTurn(w);
  // Two spaces in different columns, so their flames cannot be mistaken for each other.
  const int first = 20, second = 23;
  ASSERT_EQ(w.run("tapspace " + std::to_string(first))["hit"], "space" + std::to_string(first));
  w.wait(1000);
  ASSERT_GT(flamesAt(w, square(w, first).x()), 0);

  ASSERT_TRUE(waitForAMark(w));
  ASSERT_EQ(w.run("tapspace " + std::to_string(second))["hit"], "space" + std::to_string(second));
  const json marker = w.state()["game"]["marker"];
  EXPECT_TRUE(marker["visible"].get<bool>());
  EXPECT_DOUBLE_EQ(marker["x"].get<double>(), square(w, second).x());
  EXPECT_DOUBLE_EQ(marker["y"].get<double>(), square(w, second).y());
  w.wait(1000);
  EXPECT_GT(flamesAt(w, square(w, second).x()), 0);
  w.wait(2000);
  EXPECT_EQ(flamesAt(w, square(w, first).x()), 0) << "the first space burns on";
}

// ---- hits, shimmers and cubes ----

class HitEffects : public ::testing::TestWithParam<int> {};

TEST_P(HitEffects, AHitExplodesWhereTheCubeLandedAndFliesTheSpacesNumberToTheScore) {
  const int operation = GetParam();
  PlayWorld w;
  w.enter(operation, 1);
  Group& g = sceneGroup(w);
  const Started st = beginFirstTurn(w);
  ASSERT_NE(st.target, 0);
  const auto* label = dynamic_cast<const Text*>(child(g, "label" + std::to_string(st.target)));
  ASSERT_NE(label, nullptr);
  const json& space = st.game["spaces"][static_cast<std::size_t>(st.target - 1)];
  ASSERT_EQ(w.run("tapspace " + std::to_string(st.target))["hit"], "space" + std::to_string(st.target));
  EXPECT_EQ(child(g, "explosion"), nullptr);
  EXPECT_EQ(child(g, "flyingScore"), nullptr);

  const double landed = st.t0 + 5000;
  w.waitUntil(landed);
  const json s = w.state();
  ASSERT_EQ(s["game"]["score"], st.target);
  const json& cube = s["game"]["cubes"][static_cast<std::size_t>(columnOf(st.game, st.target) - 1)];
  ASSERT_FALSE(cube["visible"].get<bool>());

  // The explosion shows where the cube landed, in front of the board, and plays through.
  auto* boom = dynamic_cast<Sprite*>(child(g, "explosion"));
  ASSERT_NE(boom, nullptr);
  EXPECT_EQ(&g.child(g.numChildren() - 1), boom);
  EXPECT_DOUBLE_EQ(boom->x(), cube["x"].get<double>());
  EXPECT_DOUBLE_EQ(boom->y(), cube["y"].get<double>());
  EXPECT_GT(boom->alpha(), 0);
  EXPECT_TRUE(boom->worldVisible());
  const std::weak_ptr<void> boomLife = boom->lifeToken();
  const std::size_t frames = boom->frameCount();
  EXPECT_GT(framesShown(w, {boom}, 250)[0].size(), 1u) << "the explosion stands still";

  // The text shows the number written on the space: under Multiply and Division the composite.
  auto* text = dynamic_cast<Text*>(child(g, "flyingScore"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), label->text());
  EXPECT_EQ(text->text(), std::to_string(space["value"].get<std::int64_t>()));
  if (operation >= 3) {
    EXPECT_NE(text->text(), std::to_string(st.target));
  }
  EXPECT_GT(text->alpha(), 0) << "seen on its way";

  // It ends on the score, spent; the explosion has shown every frame and gone.
  w.waitUntil(landed + 3000);
  w.engine.sampleNow();
  EXPECT_TRUE(boomLife.expired());
  EXPECT_EQ(child(g, "explosion"), nullptr);
  EXPECT_GT(frames, 1u);
  const engine::gui::Bounds score = w.gui.find("Score")->bounds();
  EXPECT_TRUE(inside(score, text->x(), text->y())) << text->x() << "," << text->y();
  EXPECT_DOUBLE_EQ(text->alpha(), 0);
  EXPECT_EQ(w.gui.find("Score")->caption(), "IQ = " + std::to_string(st.target));
}

std::string operationName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"", "Add", "Subtract", "Multiply", "Division"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Operations, HitEffects, ::testing::Values(1, 2, 3, 4), operationName);

TEST(Effects, SpacesShimmerAndCubesTurnAsTimeGoesBy) {
  PlayWorld w;
  w.enter(3, 2);
  const Group& g = sceneGroup(w);
  // Each space has its shimmer right over it, all of them over the still board.
  std::vector<const Sprite*> shimmers;
  std::vector<const DisplayObject*> squares;
  eachNode(g, [&](DisplayObject& n) {
    if (n.name().rfind("space", 0) == 0) squares.push_back(&n);
  });
  const auto* layer = dynamic_cast<const Group*>(child(g, "shimmers"));
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->numChildren(), squares.size());
  for (std::size_t i = 0; i < squares.size(); ++i) {
    const DisplayObject& sq = *squares[i];
    const auto* sh = dynamic_cast<const Sprite*>(&layer->child(i));
    ASSERT_NE(sh, nullptr) << sq.name();
    EXPECT_DOUBLE_EQ(sh->contentCentre().x, sq.contentCentre().x) << sq.name();
    EXPECT_DOUBLE_EQ(sh->contentCentre().y, sq.contentCentre().y) << sq.name();
    EXPECT_GT(sh->alpha(), 0);
    shimmers.push_back(sh);
  }
  ASSERT_EQ(shimmers.size(), 48u);

  w.run("tap beginGame");
  const int stepper = w.state()["game"]["levelStepper"].get<int>();
  std::vector<const Sprite*> looks;
  for (int i = 1; i <= 6; ++i) {
    const auto* cube = dynamic_cast<const Group*>(child(g, "cube" + std::to_string(i)));
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->numChildren(), 1u);
    const auto* look = dynamic_cast<const Sprite*>(&cube->child(0));
    ASSERT_NE(look, nullptr);
    // Drawn on the top space of its column, where the cube starts.
    const DisplayObject& start = square(w, stepper + i - 1);
    EXPECT_NEAR(look->contentCentre().x, start.contentCentre().x, 1e-9);
    EXPECT_NEAR(look->contentCentre().y, start.contentCentre().y, 1e-9);
    looks.push_back(look);
  }
  // Through a whole turn every one goes round all its frames, and keeps going.
  std::vector<const Sprite*> all = shimmers;
  all.insert(all.end(), looks.begin(), looks.end());
  w.wait(1000);
  const auto seen = framesShown(w, all, 4000);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(seen[i].size(), all[i]->frameCount()) << all[i]->name() << " " << i;
    EXPECT_TRUE(all[i]->playing()) << all[i]->name() << " " << i;
  }
}

TEST(Effects, APerfectGameLeavesOneSpentTextPerHitOnTheScoreAndEveryExplosionGone) {
  PlayWorld w;
  w.enter(3, 1);
  AutoPlayer player([&w] { return w.state(); }, [&w](const std::string& l) { return w.run(l); });
  AutoPlayer::Options o;
  o.stopAtBonus = true;
  const AutoPlayer::Game game = player.playGame(o);
  ASSERT_FALSE(game.bonusQuestion.empty());
  w.wait(4000);  // the last flames have died down
  const Group& g = sceneGroup(w);
  std::vector<std::string> hits;
  for (const AutoPlayer::Turn& t : game.turns)
    if (t.tapped != 0 && t.tapped == t.target) hits.push_back(std::to_string(t.answer));
  ASSERT_EQ(hits.size(), 5u);
  const engine::gui::Bounds score = w.gui.find("Score")->bounds();
  std::vector<std::string> texts;
  for (const DisplayObject* d : named(g, "flyingScore")) {
    texts.push_back(dynamic_cast<const Text&>(*d).text());
    EXPECT_DOUBLE_EQ(d->alpha(), 0);
    EXPECT_TRUE(inside(score, d->x(), d->y())) << d->x() << "," << d->y();
  }
  EXPECT_EQ(texts, hits);
  EXPECT_TRUE(named(g, "explosion").empty());
  const json s = w.state();
  EXPECT_TRUE(visible(*fire(w)).empty());
  EXPECT_FALSE(s["game"]["marker"]["visible"].get<bool>());
}

TEST(Effects, LeavingMidFlightStopsItAndLeavesNothingBehind) {
  PlayWorld w;
  w.enter(1, 1);
  Group& g = sceneGroup(w);
  const std::weak_ptr<void> sceneLife = g.lifeToken();
  const Started st = beginFirstTurn(w);
  ASSERT_EQ(w.run("tapspace " + std::to_string(st.target))["hit"], "space" + std::to_string(st.target));
  w.waitUntil(st.t0 + 5000 + 250);
  w.engine.sampleNow();
  auto* text = dynamic_cast<Text*>(child(g, "flyingScore"));
  ASSERT_NE(text, nullptr);
  const std::weak_ptr<void> textLife = text->lifeToken();
  const double x = text->x(), y = text->y(), a = text->alpha();
  ASSERT_GT(a, 0);
  ASSERT_FALSE(visible(*fire(w)).empty());
  ASSERT_GT(w.sprites.liveCount(), 0u);

  ASSERT_EQ(w.run("tap Go_menu")["hit"], "Go_menu");
  EXPECT_EQ(w.particles.livingCount(), 0u);
  EXPECT_FALSE(w.particles.updating());
  EXPECT_EQ(fire(w), nullptr);
  // The old screen is still drawn while the menu comes in; its text has stopped.
  w.wait(150);
  w.engine.sampleNow();
  ASSERT_FALSE(textLife.expired());
  EXPECT_DOUBLE_EQ(text->x(), x);
  EXPECT_DOUBLE_EQ(text->y(), y);
  EXPECT_DOUBLE_EQ(text->alpha(), a);
  // Once the menu is in, nothing of the play screen is left: no node, sprite, particle or tween.
  w.wait(1000);
  EXPECT_EQ(w.engine.scenes.current(), "menu");
  EXPECT_TRUE(sceneLife.expired());
  EXPECT_TRUE(textLife.expired());
  EXPECT_EQ(w.sprites.liveCount(), 0u);
  EXPECT_EQ(w.particles.livingCount(), 0u);
  EXPECT_EQ(w.engine.transitions.liveCount(), 0u);
}

struct RebuildCase {
  const char* name;
  const char* control;
  int levelAfter;
};

class Rebuild : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(Rebuild, BuildsTheFireAgainAsNewWithNothingOfTheOldOne) {
  const RebuildCase& c = GetParam();
  PlayWorld w;
  w.setBest("addLevel2", 10);
  w.enter(1, 2);
  json fresh = w.state()["game"]["emitter"];
  const Started st = beginFirstTurn(w);
  ASSERT_EQ(w.run("tapspace " + std::to_string(st.target))["hit"], "space" + std::to_string(st.target));
  w.wait(1000);
  ASSERT_FALSE(visible(*fire(w)).empty());
  w.state();  // drops the log so far

  ASSERT_EQ(w.run(std::string("tap ") + c.control)["hit"], c.control);
  ASSERT_EQ(w.engine.scenes.current(), "level");
  EXPECT_EQ(w.selection.levelRange, c.levelAfter);
  ParticleEmitter* e = fire(w);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->parent(), w.engine.scenes.currentGroup());
  EXPECT_EQ(w.particles.livingCount(), 0u);
  EXPECT_TRUE(w.particles.updating());
  const json s = w.state();
  for (const auto& line : s["log"]) {
    const std::string l = line.get<std::string>();
    EXPECT_EQ(l.find("already in use"), std::string::npos) << l;
    EXPECT_EQ(l.find("no emitter named"), std::string::npos) << l;
    EXPECT_EQ(l.find("no particle kind named"), std::string::npos) << l;
  }
  EXPECT_EQ(s["game"]["emitter"], fresh);
  // A fresh clock: no backlog of particles, and all of them unseen until a mark.
  w.wait(100);
  EXPECT_LE(w.particles.livingCount(), 2u);
  w.wait(2000);
  EXPECT_GT(w.particles.livingCount(), 5u);
  EXPECT_TRUE(visible(*e).empty());
}

INSTANTIATE_TEST_SUITE_P(Controls, Rebuild,
                         ::testing::Values(RebuildCase{"Reload", "Reload", 2}, RebuildCase{"Next", "Next_Level", 3},
                                           RebuildCase{"Previous", "Previous", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::testing

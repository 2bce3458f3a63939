#include "play/level.hpp"

#include <cmath>

#include "data/boxes.hpp"
#include "engine/display/image.hpp"
#include "engine/display/stage.hpp"
#include "engine/gui/gui.hpp"
#include "engine/number_text.hpp"
#include "play/level_scene.hpp"
#include "game/game_context.hpp"
#include "game/game_selection.hpp"

namespace zorbel::play {

using namespace zorbel::engine;
using gui::ButtonDesc;
using gui::FrameStyle;
using gui::LabelDesc;
using gui::Length;
using gui::Place;
using gui::WindowDesc;

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr double kButtonOpacity = 0.75;
constexpr int kPressCue = 1;
constexpr int kReleaseCue = 3;

// WIN2's controls sit on rows; the ones below "Begin" close up while there is no Next.
constexpr double kNewGameTop = 90;
constexpr double kNewGameStep = 58;
enum NewGameRow { kHighScoreRow, kCurrentScoreRow, kBeginRow, kNextRow, kLeaderRow, kHomeRow };

constexpr double kBarHeight = 50;
constexpr double kBarFirstX = 8;
constexpr double kBarStep = 48;

Place newGameRow(int row) {
  return Place{Length::percent(50), Length::units(kNewGameTop + kNewGameStep * row), Length::percent(80),
               Length::automatic(), 0.5, 0};
}

Place barSlot(int slot) {
  return Place{Length::units(kBarFirstX + kBarStep * slot), Length::percent(50), Length::automatic(),
               Length::automatic(), 0, 0.5};
}

}  // namespace

level::level(game::GameContext& ctx, game::GameSelection& selection)
    : ctx_(ctx), selection_(selection), effects_(ctx), recorder_(ctx.store, ctx.engine.clock) {}

level::~level() = default;

void level::say(const std::string& line) const { ctx_.engine.log.line(line); }

void level::debugLine(const std::string& line) const {
  if (ctx_.globals.debug) ctx_.engine.log.line(line);
}

bool level::showing() const {
  return scene_ != nullptr && scene_->group != nullptr && ctx_.engine.scenes.current() == "level" &&
         ctx_.engine.scenes.currentGroup() == scene_->group;
}

level::Space* level::space(int id) {
  if (!scene_) return nullptr;
  const int offset = id - scene_->levelStepper;
  if (offset < 0 || offset >= static_cast<int>(scene_->spaces.size())) return nullptr;
  return &scene_->spaces[static_cast<std::size_t>(offset)];
}

const level::Space* level::space(int id) const { return const_cast<level*>(this)->space(id); }

std::int64_t level::valueOf(int id) const { return Board::spaceValue(id, scene_->operation, scene_->composites); }

void level::normalFill(Space& sp) {
  if (sp.square != nullptr) sp.square->setGradient(kNormalFillTop, kNormalFillBottom);
}

void level::markedFill(Space& sp) {
  if (sp.square != nullptr) sp.square->setGradient(kMarkedFillTop, kMarkedFillBottom);
}

void level::hideWindowFaded(const std::string& name) { ctx_.gui.hide(name, true); }

Place level::questionPlace(double percentFromTop) const {
  return Place{Length::percent(50), Length::percent(percentFromTop), Length::units(250), Length::automatic(), 0.5,
               0};
}

// ---------------------------------------------------------------- building

void level::readSettings(Scene& s) {
  Box settings = ctx_.store.openBox(data::settingsBox);
  const auto t = settings.readNumberIn(data::timerKey, data::minTimer, data::maxTimer);
  s.T = t.value_or(data::defaultTimer);
  // The store has said why a value it holds is unusable; a missing one is ours to say.
  if (t.absent())
    say("saved data: box settings key timer is missing; the turn delay is " + engine::numberText(s.T) + " ms");
}

std::unique_ptr<Group> level::newScene(Scope& scope) {
  // 1. Fresh tables for cubes, spaces, labels and shimmers.
  scene_ = std::make_unique<Scene>();
  Scene& s = *scene_;
  s.generation = ++builds_;
  s.scope = &scope;

  // 2. The turn delay.
  readSettings(s);
  debugLine("timer time = " + engine::numberText(s.T));

  // 3. The scene group; nothing of an earlier play screen's particles remains.
  auto group = std::make_unique<Group>();
  group->setName("level");
  s.group = group.get();
  effects_.tearDown();

  // 4.
  debugLine("Level start");

  // 5. The operation, copied from the selection.
  s.operation = operationFromFlags(selection_.plusVar, selection_.minusVar, selection_.multiplication,
                                   selection_.division);
  s.gen.emplace(s.operation, ctx_.engine.random, ctx_.engine.log, ctx_.globals.debug);
  s.L = selection_.levelRange;

  // 6.
  ctx_.engine.random.seed(static_cast<std::uint64_t>(ctx_.engine.clock.wallSeconds()));

  // 7.
  s.operationIndex = operationIndex(s.operation);

  // 8. The saved best of this level.
  s.levelKey = levelKey(s.operation, s.L);
  {
    const Box scores = ctx_.store.openBox(data::scoresBox);
    const auto best = data::readBest(scores, s.levelKey);
    s.SavedScore = best.value_or(0);
    if (best.absent()) say("saved data: box scores key " + s.levelKey + " is missing; the best score is 0");
  }
  debugLine("SavedScore = " + engine::numberText(s.SavedScore));
  debugLine("score name = " + s.levelKey);

  // 9. The background.
  auto background = ctx_.engine.assets.newImage(ctx_.globals.backgroundImage, Stage::kContentWidth,
                                                 Stage::kContentHeight);
  background->setAnchor(0, 0);
  background->setName("background");
  group->insert(std::move(background));

  // 10. The dark bar below the board, placed after the board.
  auto bar = std::make_unique<Rect>(Stage::kContentWidth, 60);
  bar->setAnchor(0, 0);
  bar->setPosition(0, 425);
  bar->setGradient(kBarFillTop, kBarFillBottom);
  bar->setName("bar");
  // Gradients are drawn a row at a time: once into a texture instead of every frame.
  bar->setPrepared(true);

  // 11. The target marker, hidden.
  auto marker = effects_.makeMarker();

  // 12.
  if (usesComposites(s.operation)) s.composites = buildCompositeList(s.L);

  // 13.
  buildBoard();

  // 14.
  s.marker = &group->insert(std::move(marker));
  s.bar = &group->insert(std::move(bar));

  // 15. The fire, invisible.
  effects_.setUpFire(*group, scope);

  // 16-19.
  buildWindows();

  // 20. Every build asks for a full-screen advert, however it was reached.
  ctx_.ads.fullScreen();

  // 21. The clean hook empties this build's group; the state goes with it unless a
  // newer build has replaced it already.
  const std::uint64_t generation = s.generation;
  group->clean = [this, generation, g = group.get()] {
    g->removeAll();
    if (scene_ && scene_->generation == generation) scene_.reset();
  };
  return group;
}

void level::buildBoard() {
  Scene& s = *scene_;
  Group& g = *s.group;
  const int first = Board::levelStepper(s.L);
  const int last = Board::lastId(s.L);
  s.levelStepper = first;
  s.spaces.assign(static_cast<std::size_t>(last - first + 1), Space{});
  for (int id = first; id <= last; ++id) {
    Space& sp = s.spaces[static_cast<std::size_t>(id - first)];
    sp.id = id;
    sp.value = valueOf(id);
    const int row = Board::rowOf(id, first);
    const double x = Board::centreX(Board::columnOf(id, first));
    const double y = Board::centreY(row);

    auto square = std::make_unique<Rect>(45, 45);
    square->setName("space" + std::to_string(id));
    square->setPosition(x, y);
    square->setAlpha(Board::rowOpacity(row));
    square->setGradient(kNormalFillTop, kNormalFillBottom);
    square->setPrepared(true);
    if (id == first) {
      s.lastSpaceSelected = id;
      debugLine(" levelStepper " + std::to_string(id) + " lastSpaceSelected" + std::to_string(id));
    }
    auto shimmer = effects_.makeShimmer(x, y);
    square->setTouchHandler([this, id](DisplayObject&, const TouchEvent& ev) {
      if (Space* target = space(id)) markTarget(*target, ev);
      return true;
    });
    sp.square = &g.insert(std::move(square));
    if (shimmer) sp.shimmer = &g.insert(std::move(shimmer));
    if (Board::hasLabel(row)) {
      auto label = ctx_.engine.assets.newText(std::to_string(sp.value), "Harrowprint", 12);
      label->setColor(kWhite);
      label->setAlpha(1);
      label->setAnchor(0, 0);
      label->setPosition(x - 4, y - 10);
      label->setName("label" + std::to_string(id));
      sp.label = &g.insert(std::move(label));
    }
  }
}

void level::buildWindows() {
  buildBonusWindow();
  buildNewGameWindow();
  buildQuestionWindow();
  buildBottomBar();
}

void level::buildBonusWindow() {
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  gui.create(WindowDesc{.name = "Bonus",
                        .theme = "theme_3",
                        .scale = scale,
                        .place = Place{Length::percent(50), Length::percent(50), Length::units(250),
                                       Length::automatic(), 0.5, 0.5},
                        .caption = "Bonus Question",
                        .pressCue = kPressCue,
                        .releaseCue = kReleaseCue,
                        .drag = gui::DragAxes::Y});
  gui.create(LabelDesc{.name = "Bonus_Q",
                       .theme = "theme_2",
                       .scale = scale,
                       .parent = "Bonus",
                       .place = Place::stacked(),
                       .caption = std::string(17, ' '),
                       .textColor = kWhite,
                       .frame = FrameStyle::LabelBox});
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "bonus_Button" + std::to_string(i);
    gui.create(ButtonDesc{.name = name,
                          .theme = "theme_2",
                          .scale = scale,
                          .parent = "Bonus",
                          .place = Place::stacked(),
                          .caption = std::string(21, ' '),
                          .opacity = kButtonOpacity,
                          .pressCue = kPressCue,
                          .releaseCue = kReleaseCue,
                          .onRelease = [this, i](gui::Widget&) { onBonus(i); },
                          .frame = FrameStyle::ButtonShadow});
    gui.setProperty(name, "correct", false);
  }
  gui.layout("Bonus");
  gui.hide("Bonus");
}

void level::buildNewGameWindow() {
  Scene& s = *scene_;
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  gui.create(WindowDesc{.name = "WIN2",
                        .theme = "theme_2",
                        .scale = scale,
                        .place = Place::at(Length::units(0), Length::units(0), Length::percent(100),
                                           Length::percent(100)),
                        .caption = "New Game?    Level " + std::to_string(s.L),
                        .pressCue = kPressCue,
                        .releaseCue = kReleaseCue,
                        .drag = gui::DragAxes::Both});
  gui.create(LabelDesc{.name = "High_score",
                       .theme = "theme_2",
                       .scale = scale,
                       .parent = "WIN2",
                       .place = newGameRow(kHighScoreRow),
                       .caption = "Best IQ = " + engine::numberText(s.SavedScore),
                       .textColor = kWhite,
                       .frame = FrameStyle::LabelBox});
  gui.create(LabelDesc{.name = "Current_score",
                       .theme = "theme_2",
                       .scale = scale,
                       .parent = "WIN2",
                       .place = newGameRow(kCurrentScoreRow),
                       .caption = "Current IQ = 0",
                       .textColor = kWhite,
                       .frame = FrameStyle::LabelBox});
  gui.create(ButtonDesc{.name = "beginGame",
                        .theme = "theme_2",
                        .scale = scale,
                        .parent = "WIN2",
                        .place = newGameRow(kBeginRow),
                        .caption = "Begin",
                        .opacity = kButtonOpacity,
                        .pressCue = kPressCue,
                        .releaseCue = kReleaseCue,
                        .onRelease = [this](gui::Widget&) { onBegin(); },
                        .frame = FrameStyle::ButtonShadow});
  gui.create(ButtonDesc{.name = "leader_button",
                        .theme = "theme_2",
                        .scale = scale,
                        .parent = "WIN2",
                        .place = newGameRow(kLeaderRow - 1),
                        .caption = "Leader Boards",
                        .icon = 41,
                        .opacity = kButtonOpacity,
                        .pressCue = kPressCue,
                        .releaseCue = kReleaseCue,
                        .onRelease =
                            [this](gui::Widget&) {
                              if (!scene_) return;
                              debugLine("go to leader boards");
                              ctx_.gc.leaderboards_button(scene_->operationIndex);
                            },
                        .frame = FrameStyle::ButtonShadow});
  if (s.L < ctx_.globals.levelCount) loadNextButton1();
  gui.create(ButtonDesc{.name = "Home",
                        .theme = "theme_2",
                        .scale = scale,
                        .parent = "WIN2",
                        .place = newGameRow(kHomeRow - 1),
                        .caption = "Home",
                        .opacity = kButtonOpacity,
                        .pressCue = kPressCue,
                        .releaseCue = kReleaseCue,
                        .onRelease = [this](gui::Widget&) { leave(0, "menu", SceneEffect::FromTop); },
                        .frame = FrameStyle::ButtonShadow});
  placeNewGameRows();
  gui.layout("WIN2");
  gui.show("WIN2");
}

void level::placeNewGameRows() {
  const int shift = ctx_.gui.exists("Next") ? 0 : 1;
  ctx_.gui.setPlace("leader_button", newGameRow(kLeaderRow - shift));
  ctx_.gui.setPlace("Home", newGameRow(kHomeRow - shift));
}

void level::buildQuestionWindow() {
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  // Any release on the window, its label included, only hides it: the question stays open.
  auto hideQuestion = [this](gui::Widget&) { hideWindowFaded("WIN"); };
  gui.create(WindowDesc{.name = "WIN",
                        .theme = "theme_3",
                        .scale = scale,
                        .place = questionPlace(65),
                        .caption = "Question",
                        .pressCue = kPressCue,
                        .releaseCue = kReleaseCue,
                        .onRelease = hideQuestion,
                        .onClose = hideQuestion,
                        .closeButton = true,
                        .drag = gui::DragAxes::Both});
  gui.create(LabelDesc{.name = "LBL",
                       .theme = "theme_2",
                       .scale = scale,
                       .parent = "WIN",
                       .place = Place::stacked(),
                       .caption = "Label",
                       .textColor = kWhite,
                       .onRelease = hideQuestion,
                       .frame = FrameStyle::LabelBox});
  gui.layout("WIN");
  gui.hide("WIN");
}

void level::buildBottomBar() {
  Scene& s = *scene_;
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  gui.create(WindowDesc{.name = "WIN3",
                        .theme = "theme_3",
                        .scale = scale,
                        .place = Place{Length::units(0), Length::percent(100), Length::percent(100),
                                       Length::units(kBarHeight), 0, 1},
                        .drag = gui::DragAxes::None,
                        .layout = gui::WindowLayout::Row});
  gui.create(LabelDesc{.name = "Score",
                       .theme = "theme_2",
                       .scale = 0.75 * scale,
                       .parent = "WIN3",
                       .place = Place{Length::units(Stage::kContentWidth - 8), Length::percent(50), Length::units(120),
                                      Length::automatic(), 1, 0.5},
                       .caption = "IQ = 0",
                       .textColor = kWhite,
                       .frame = FrameStyle::LabelBox});
  auto square = [&](const std::string& name, int icon, int slot, gui::Handler onRelease) {
    gui.create(ButtonDesc{.name = name,
                          .theme = "theme_3",
                          .scale = scale,
                          .parent = "WIN3",
                          .place = barSlot(slot),
                          .icon = icon,
                          .opacity = kButtonOpacity,
                          .pressCue = kPressCue,
                          .releaseCue = kReleaseCue,
                          .onRelease = std::move(onRelease),
                          .square = true,
                          .frame = FrameStyle::ButtonShadow});
  };
  square("Go_menu", 10, 0, [this](gui::Widget&) { leave(0, "menu", SceneEffect::FromLeft); });
  if (s.L > 1) square("Previous", 43, 1, [this](gui::Widget&) { leave(-1, "level", SceneEffect::FromRight); });
  if (s.L < ctx_.globals.levelCount) loadNextButton();
  square("Reload", 3, s.reloadSlot(), [this](gui::Widget&) { leave(0, "level", SceneEffect::Flip); });
  gui.layout("WIN3");
}

void level::loadNextButton() {
  Scene& s = *scene_;
  if (!(s.SavedScore > 1) || ctx_.gui.exists("Next_Level")) return;
  ctx_.gui.create(ButtonDesc{.name = "Next_Level",
                             .theme = "theme_3",
                             .scale = ctx_.globals.GUIScale,
                             .parent = "WIN3",
                             .place = barSlot(s.reloadSlot() + 1),
                             .icon = 6,
                             .opacity = kButtonOpacity,
                             .pressCue = kPressCue,
                             .releaseCue = kReleaseCue,
                             .onRelease = [this](gui::Widget&) { leave(1, "level", SceneEffect::FromRight); },
                             .square = true,
                             .frame = FrameStyle::ButtonShadow});
}

void level::loadNextButton1() {
  Scene& s = *scene_;
  if (!(s.SavedScore > 1) || ctx_.gui.exists("Next")) return;
  ctx_.gui.create(ButtonDesc{.name = "Next",
                             .theme = "theme_2",
                             .scale = ctx_.globals.GUIScale,
                             .parent = "WIN2",
                             .place = newGameRow(kNextRow),
                             .caption = "Next",
                             .icon = 6,
                             .opacity = kButtonOpacity,
                             .pressCue = kPressCue,
                             .releaseCue = kReleaseCue,
                             .onRelease = [this](gui::Widget&) { leave(1, "level", SceneEffect::FromRight); },
                             .frame = FrameStyle::ButtonShadow});
}

// ---------------------------------------------------------------- leaving

void level::cleanLevel() {
  if (!scene_) return;
  Scene& s = *scene_;
  if (recorder_.playing()) {
    recorder_.endGame(progress::Outcome::Left, s.score);
    recorder_.flush();
  }
  // 1. The turn timers and the move; the scope would end them too, but these are said.
  if (s.theTimer) {
    ctx_.engine.timers.cancel(s.theTimer);
    debugLine("theTimer cancled");
  }
  if (s.move_Cube_Timer) {
    ctx_.engine.timers.cancel(s.move_Cube_Timer);
    debugLine("move_Cube_Timer cancled");
  }
  if (s.cellTween1) {
    ctx_.engine.transitions.cancel(s.cellTween1);
    debugLine("cellTween1 cancled");
  }
  // 2.
  effects_.cancelFlights();
  // 3-4. Labels go; spaces stay in the group, hidden and deaf.
  for (Space& sp : s.spaces) {
    if (sp.label != nullptr) {
      s.group->remove(*sp.label);
      sp.label = nullptr;
    }
    if (sp.square != nullptr) {
      sp.square->setVisible(false);
      sp.square->setTouchHandler({});
    }
  }
  // 5.
  effects_.tearDown();
  // 6. Their names are free again for the next screen.
  for (const char* name : {"Bonus", "WIN", "WIN2", "WIN3"}) ctx_.gui.destroy(name);
  s.canMark = false;
  s.phase = Phase::Left;
  ++s.game;  // anything still owed to this game is dropped
}

void level::leave(int levelStep, const std::string& scene, SceneEffect effect) {
  if (!scene_ || scene_->phase == Phase::Left) return;
  selection_.levelRange += levelStep;
  cleanLevel();
  ctx_.engine.scenes.gotoScene(scene, effect);
}

// ---------------------------------------------------------------- automation

namespace {

// Whole numbers as JSON integers, like the saved boxes show them.
nlohmann::json numberJson(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return static_cast<std::int64_t>(v);
  return v;
}

}  // namespace

nlohmann::json level::stateJson() const {
  if (!showing()) return nullptr;
  const Scene& s = *scene_;
  nlohmann::json cubes = nlohmann::json::array();
  if (s.cubesMade) {
    for (const Cube& c : s.cubes) {
      cubes.push_back({{"id", c.id},
                       {"row", c.myCube_Row_Number},
                       {"visible", c.visible()},
                       {"x", c.node->x()},
                       {"y", c.node->y()}});
    }
  }
  nlohmann::json spaces = nlohmann::json::array();
  for (const Space& sp : s.spaces) {
    spaces.push_back({{"id", sp.id},
                      {"value", sp.value},
                      {"label", sp.label != nullptr ? nlohmann::json(sp.label->text()) : nlohmann::json(nullptr)},
                      {"isSelected", sp.isSelected},
                      {"x", sp.square->x()},
                      {"y", sp.square->y()},
                      {"alpha", sp.square->alpha()},
                      {"visible", sp.square->visible()},
                      {"marked", sp.square->bottom() == kMarkedFillBottom}});
  }
  static constexpr const char* kPhases[] = {"Waiting", "Question", "Moving", "Resting", "Bonus", "Left"};
  return {{"operation", std::string(operationName(s.operation))},
          {"operationIndex", s.operationIndex},
          {"level", s.L},
          {"levelKey", s.levelKey},
          {"score", s.score},
          {"SavedScore", numberJson(s.SavedScore)},
          {"T", numberJson(s.T)},
          {"cubesLeft", s.cubesLeft},
          {"canMark", s.canMark},
          {"lastSpaceSelected", s.lastSpaceSelected},
          {"levelStepper", s.levelStepper},
          {"answer", s.answer},
          {"nextDist", numberJson(s.nextDist)},
          {"phase", kPhases[static_cast<int>(s.phase)]},
          {"cubes", cubes},
          {"spaces", spaces},
          {"marker",
           {{"visible", s.marker->visible()},
            {"x", s.marker->x()},
            {"y", s.marker->y()},
            {"top", s.group->numChildren() > 0 && &s.group->child(s.group->numChildren() - 1) == s.marker}}},
          {"emitter", effects_.emitterJson()},
          {"turns", recorder_.turnsJson()},
          {"bonus", recorder_.bonusJson()}};
}

std::optional<Point> level::spaceCentre(int id) const {
  if (!showing()) return std::nullopt;
  const Space* sp = space(id);
  if (sp == nullptr || sp->square == nullptr) return std::nullopt;
  return sp->square->contentCentre();
}

void level::focusTargets(std::vector<engine::FocusTarget>& out) const {
  if (!showing()) return;
  for (const Space& sp : scene_->spaces) {
    if (sp.square == nullptr || !sp.square->touchHandler() || !sp.square->worldVisible()) continue;
    const Affine m = sp.square->worldTransform();
    const Point a = m.apply({0, 0}), b = m.apply({sp.square->width(), sp.square->height()});
    out.push_back(engine::FocusTarget{"space:" + std::to_string(sp.id), std::min(a.x, b.x), std::min(a.y, b.y),
                                      std::fabs(b.x - a.x), std::fabs(b.y - a.y), sp.square});
  }
}

}  // namespace zorbel::play

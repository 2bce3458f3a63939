// The play scene: building the board and windows, leaving, and its automation state.
#include "play/level.hpp"

#include <cassert>
#include <cmath>

#include "data/boxes.hpp"
#include "data/player_settings.hpp"
#include "engine/text/text.hpp"
#include "engine/display/image.hpp"
#include "engine/display/stage.hpp"
#include "engine/gui/gui.hpp"
#include "engine/gui/press.hpp"
#include "engine/number_text.hpp"
#include "play/level_scene.hpp"
#include "game/game_context.hpp"
#include "game/game_names.hpp"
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

// ---- places and widget helpers ----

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

// The windows of the question, the bonus and the bar wear the bar's theme; "New Game?" and every
// label and text button the panel's.
constexpr const char* kBarTheme = "theme_3";
constexpr const char* kPanelTheme = "theme_2";

// A window of the play scene, with its cues.
WindowDesc playWindow(const std::string& name, const char* theme, double scale, Place place, std::string caption,
                      gui::DragAxes drag) {
  return WindowDesc{.name = name,
                    .theme = theme,
                    .scale = scale,
                    .place = place,
                    .caption = std::move(caption),
                    .pressCue = kPressCue,
                    .releaseCue = kReleaseCue,
                    .drag = drag};
}

// A label of the play scene: white text in a box.
LabelDesc playLabel(const std::string& name, const std::string& parent, std::string caption, double scale,
                    Place place) {
  return LabelDesc{.name = name,
                   .theme = kPanelTheme,
                   .scale = scale,
                   .parent = parent,
                   .place = place,
                   .caption = std::move(caption),
                   .textColor = kWhite,
                   .frame = FrameStyle::LabelBox};
}

// A button of the play scene: see-through, with its cues and a shadow.
ButtonDesc playButton(const std::string& name, const std::string& parent, std::string caption, int icon, double scale,
                      Place place, gui::Handler onRelease) {
  return ButtonDesc{.name = name,
                    .theme = kPanelTheme,
                    .scale = scale,
                    .parent = parent,
                    .place = place,
                    .caption = std::move(caption),
                    .icon = icon,
                    .opacity = kButtonOpacity,
                    .pressCue = kPressCue,
                    .releaseCue = kReleaseCue,
                    .onRelease = std::move(onRelease),
                    .frame = FrameStyle::ButtonShadow};
}

// A square icon button of the bottom bar, in its slot.
ButtonDesc barButton(const std::string& name, int icon, int slot, double scale, gui::Handler onRelease) {
  ButtonDesc d = playButton(name, names::kBar, "", icon, scale, barSlot(slot), std::move(onRelease));
  d.theme = kBarTheme;
  d.square = true;
  return d;
}

}  // namespace

// ---- the module ----

level::level(game::GameContext& ctx, game::GameSelection& selection)
    : ctx_(ctx), selection_(selection), effects_(ctx), end_(ctx.store, ctx.engine.clock, ctx.gc, ctx.engine.log) {}

level::~level() = default;

void level::say(const std::string& line) const { ctx_.engine.log.line(line); }

void level::debugLine(const std::string& line) const {
  if (ctx_.globals.debug) ctx_.engine.log.line(line);
}

bool level::showing() const {
  return scene_ != nullptr && scene_->group != nullptr && ctx_.engine.scenes.current() == "level" &&
         ctx_.engine.scenes.currentGroup() == scene_->group;
}

level::SpaceNodes* level::nodes(int id) const {
  if (!scene_ || !scene_->model) return nullptr;
  const int offset = id - scene_->model->levelStepper();
  if (offset < 0 || offset >= static_cast<int>(scene_->spaces.size())) return nullptr;
  return &scene_->spaces[static_cast<std::size_t>(offset)];
}

level::Scene& level::builtScene() const {
  // Builders, turns and their timers run only between newScene() and the clean hook, which owns the
  // scope that ends every timer of the build; so a build is always there when they run.
  assert(scene_ != nullptr && "the play scene's state is used outside a build");
  return *scene_;
}

void level::hideWindowFaded(const std::string& name) { ctx_.gui.hide(name, true); }

Place level::questionPlace(double percentFromTop) const {
  return Place{Length::percent(50), Length::percent(percentFromTop), Length::units(250), Length::automatic(), 0.5,
               0};
}

// ---- building ----

std::unique_ptr<Group> level::newScene(Scope& scope) {
  // Fresh tables for cubes, spaces, labels and shimmers.
  scene_ = std::make_unique<Scene>();
  Scene& s = *scene_;
  s.generation = ++builds_;
  s.scope = &scope;

  // The turn delay comes first: the debug line says it before anything is built.
  data::PlayerSettings settings(ctx_.store, ctx_.engine.log);
  settings.read(data::PlayerSettings::Reader::Play, {data::Setting::Timer, data::Setting::Untimed});
  const double T = settings.timer();
  debugLine("timer time = " + engine::numberText(T));
  const TurnModel::Pace pace = settings.untimed() ? TurnModel::Pace::Untimed : TurnModel::Pace::Timed;

  // The scene group; nothing of an earlier play screen's particles remains.
  auto group = std::make_unique<Group>();
  group->setName("level");
  s.group = group.get();
  effects_.tearDown();
  effects_.setMotion(ctx_.looks.motion);

  debugLine("Level start");

  // The operation and level, copied from the selection.
  const Operation operation = operationOf(selection_);
  const int L = selection_.levelRange;

  // Each build draws its questions from a sequence seeded by the clock's whole seconds.
  ctx_.engine.random.seed(static_cast<std::uint64_t>(ctx_.engine.clock.wallSeconds()));

  // The saved best of this level.
  const std::string key = levelKey(operation, L);
  double SavedScore = 0;
  {
    const Box scores = ctx_.store.openBox(data::scoresBox);
    const auto best = data::readBest(scores, key);
    SavedScore = best.value_or(0);
    if (best.absent()) say("saved data: box scores key " + key + " is missing; the best score is 0");
  }
  debugLine("SavedScore = " + engine::numberText(SavedScore));
  debugLine("score name = " + key);

  // The background, under everything.
  auto background = ctx_.engine.assets.newImage(ctx_.globals.backgroundImage, Stage::kContentWidth,
                                                 Stage::kContentHeight);
  background->setAnchor(0, 0);
  background->setName("background");
  // What stays still under the shimmers is baked once into one opaque picture.
  auto board = std::make_unique<Group>();
  board->setName("board");
  board->setBaked(true);
  board->insert(std::move(background));
  s.board = &group->insert(std::move(board));
  auto shimmers = std::make_unique<Group>();
  shimmers->setName("shimmers");
  s.shimmers = &group->insert(std::move(shimmers));

  // The dark bar below the board, inserted after the board so it covers the last row's edge.
  auto bar = std::make_unique<Rect>(Stage::kContentWidth, 60);
  bar->setAnchor(0, 0);
  bar->setPosition(0, 425);
  bar->setGradient(kBarFillTop, kBarFillBottom);
  bar->setName("bar");
  // Gradients are drawn a row at a time: once into a texture instead of every frame.
  bar->setPrepared(true);

  // The target marker, hidden until a question points at a space.
  auto marker = effects_.makeMarker();

  s.model.emplace(TurnModel::Facilities{ctx_.engine.timers, ctx_.engine.random, ctx_.engine.log, ctx_.globals.debug,
                                        &scope, end_, *this},
                  operation, L, T, SavedScore, pace);

  buildBoard();

  // Marker and bar above the board.
  s.marker = &group->insert(std::move(marker));
  s.bar = &group->insert(std::move(bar));

  // The fire, invisible until a space is marked.
  effects_.setUpFire(*group, scope);

  // Bonus, "New Game?", question and bottom bar.
  buildWindows();

  // Every build asks for a full-screen advert, however it was reached.
  ctx_.ads.fullScreen();

  // The clean hook empties this build's group; the state goes with it unless a
  // newer build has replaced it already.
  const std::uint64_t generation = s.generation;
  group->clean = [this, generation, g = group.get()] {
    g->removeAll();
    if (scene_ && scene_->generation == generation) scene_.reset();
  };
  return group;
}

void level::buildBoard() {
  Scene& s = builtScene();
  Group& g = *s.board;
  const TurnModel& m = *s.model;
  const int first = m.levelStepper();
  s.spaces.assign(m.spaces().size(), SpaceNodes{});
  for (const TurnModel::Space& model : m.spaces()) {
    const int id = model.id;
    SpaceNodes& sp = s.spaces[static_cast<std::size_t>(id - first)];
    const int row = Board::rowOf(id, first);
    const double x = Board::centreX(Board::columnOf(id, first));
    const double y = Board::centreY(row);

    auto square = std::make_unique<Rect>(45, 45);
    square->setName("space" + std::to_string(id));
    square->setPosition(x, y);
    square->setAlpha(Board::rowOpacity(row));
    square->setGradient(kNormalFillTop, kNormalFillBottom);
    square->setPrepared(true);
    auto shimmer = effects_.makeShimmer(x, y);
    // A finger lifted on a space marks it, wherever it came down.
    square->setTouchHandler([this, id, tap = gui::PressBehaviour(gui::PressRule{.releaseOnly = true})](
                                DisplayObject&, const TouchEvent& ev) mutable {
      if (tap.feed(ev, true, true) == gui::PressEvent::ReleasedInside && scene_ && scene_->model)
        scene_->model->markTarget(id);
      return true;
    });
    sp.square = &g.insert(std::move(square));
    if (shimmer) sp.shimmer = &s.shimmers->insert(std::move(shimmer));
    if (Board::hasLabel(row)) {
      auto label = ctx_.engine.assets.newText(std::to_string(model.value), game::kFont, 12 * ctx_.looks.textScale);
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
  WindowDesc bonus = playWindow(names::kBonus, kBarTheme, scale,
                                Place{Length::percent(50), Length::percent(50), Length::units(250),
                                      Length::automatic(), 0.5, 0.5},
                                engine::tr("Bonus Question"), gui::DragAxes::Y);
  bonus.holdsFocus = true;
  gui.create(std::move(bonus));
  gui.create(playLabel(names::kBonusQuestion, names::kBonus, std::string(17, ' '), scale, Place::stacked()));
  for (int i = 1; i <= 4; ++i) {
    const std::string name = names::bonusButton(i);
    gui.create(playButton(name, names::kBonus, std::string(21, ' '), 0, scale, Place::stacked(),
                          [this, i](gui::Widget&) {
                            if (scene_ && scene_->model) scene_->model->onBonus(i);
                          }));
    gui.setProperty(name, "correct", false);
  }
  gui.layout(names::kBonus);
  gui.hide(names::kBonus);
}

void level::buildNewGameWindow() {
  Scene& s = builtScene();
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  // The bottom bar stands in front of it and stays in the keys' reach.
  WindowDesc win2 = playWindow(names::kNewGame, kPanelTheme, scale,
                               Place::at(Length::units(0), Length::units(0), Length::percent(100), Length::percent(100)),
                               // TRANSLATORS: the title of the window before a game; {1} is the level's number.
                               engine::fmt("New Game?    Level {1}", {std::to_string(s.model->L())}),
                               gui::DragAxes::Both);
  win2.holdsFocus = true;
  gui.create(std::move(win2));
  gui.create(playLabel(names::kHighScore, names::kNewGame, engine::fmt("Best IQ = {1}", {engine::numberText(s.model->SavedScore())}),
                       scale, newGameRow(kHighScoreRow)));
  gui.create(playLabel(names::kCurrentScore, names::kNewGame, engine::fmt("Current IQ = {1}", {"0"}), scale, newGameRow(kCurrentScoreRow)));
  gui.create(playButton(names::kBegin, names::kNewGame, engine::tr("Begin"), 0, scale, newGameRow(kBeginRow),
                        [this](gui::Widget&) {
                          if (scene_ && scene_->model) scene_->model->onBegin();
                        }));
  gui.create(playButton(names::kLeaderBoards, names::kNewGame, engine::tr("Leader Boards"), 41, scale, newGameRow(kLeaderRow - 1),
                        [this](gui::Widget&) {
                          if (!scene_) return;
                          debugLine("go to leader boards");
                          ctx_.gc.leaderboards_button(scene_->model->operationIndex());
                        }));
  if (s.model->L() < ctx_.globals.levelCount) loadNextButton1();
  gui.create(playButton(names::kHome, names::kNewGame, engine::tr("Home"), 0, scale, newGameRow(kHomeRow - 1),
                        [this](gui::Widget&) { leave(0, "menu", SceneEffect::FromTop); }));
  placeNewGameRows();
  gui.layout(names::kNewGame);
  gui.show(names::kNewGame);
}

void level::placeNewGameRows() {
  const int shift = ctx_.gui.exists(names::kNext) ? 0 : 1;
  ctx_.gui.setPlace(names::kLeaderBoards, newGameRow(kLeaderRow - shift));
  ctx_.gui.setPlace(names::kHome, newGameRow(kHomeRow - shift));
}

void level::buildQuestionWindow() {
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  // Any release on the window, its label included, only hides it: the question stays open.
  auto hideQuestion = [this](gui::Widget&) { hideWindowFaded(names::kQuestion); };
  WindowDesc win = playWindow(names::kQuestion, kBarTheme, scale, questionPlace(65), engine::tr("Question"), gui::DragAxes::Both);
  win.onRelease = hideQuestion;
  win.onClose = hideQuestion;
  win.closeButton = true;
  gui.create(std::move(win));
  LabelDesc label = playLabel(names::kQuestionLabel, names::kQuestion, "Label", scale, Place::stacked());
  label.onRelease = hideQuestion;
  gui.create(std::move(label));
  gui.layout(names::kQuestion);
  gui.hide(names::kQuestion);
}

void level::buildBottomBar() {
  Scene& s = builtScene();
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  WindowDesc bar = playWindow(names::kBar, kBarTheme, scale,
                              Place{Length::units(0), Length::percent(100), Length::percent(100),
                                    Length::units(kBarHeight), 0, 1},
                              "", gui::DragAxes::None);
  bar.pressCue = bar.releaseCue = 0;
  bar.layout = gui::WindowLayout::Row;
  gui.create(std::move(bar));
  gui.create(playLabel(names::kScore, names::kBar, "IQ = 0", 0.75 * scale,
                       Place{Length::units(Stage::kContentWidth - 8), Length::percent(50), Length::units(120),
                             Length::automatic(), 1, 0.5}));
  gui.create(
      barButton(names::kGoMenu, 10, 0, scale, [this](gui::Widget&) { leave(0, "menu", SceneEffect::FromLeft); }));
  if (s.model->L() > 1)
    gui.create(barButton(names::kPrevious, 43, 1, scale,
                         [this](gui::Widget&) { leave(-1, "level", SceneEffect::FromRight); }));
  if (s.model->L() < ctx_.globals.levelCount) loadNextButton();
  gui.create(barButton(names::kReload, 3, s.reloadSlot(), scale,
                       [this](gui::Widget&) { leave(0, "level", SceneEffect::Flip); }));
  gui.layout(names::kBar);
}

void level::loadNextButton() {
  Scene& s = builtScene();
  if (!(s.model->SavedScore() > 1) || ctx_.gui.exists(names::kNextLevel)) return;
  ctx_.gui.create(barButton(names::kNextLevel, 6, s.reloadSlot() + 1, ctx_.globals.GUIScale,
                            [this](gui::Widget&) { leave(1, "level", SceneEffect::FromRight); }));
}

void level::loadNextButton1() {
  Scene& s = builtScene();
  if (!(s.model->SavedScore() > 1) || ctx_.gui.exists(names::kNext)) return;
  ctx_.gui.create(playButton(names::kNext, names::kNewGame, engine::tr("Next"), 6, ctx_.globals.GUIScale, newGameRow(kNextRow),
                             [this](gui::Widget&) { leave(1, "level", SceneEffect::FromRight); }));
}

// ---- leaving ----

void level::cleanLevel() {
  if (!scene_) return;
  Scene& s = *scene_;
  // The game under way ends as left, and the turn timers with it.
  s.model->leave();
  if (s.cellTween1) {
    ctx_.engine.transitions.cancel(s.cellTween1);
    debugLine("cellTween1 cancled");
  }
  // Texts still flying across the screen stop.
  effects_.cancelFlights();
  // Labels go; spaces stay in the group, hidden and deaf.
  for (SpaceNodes& sp : s.spaces) {
    if (sp.label != nullptr) {
      s.board->remove(*sp.label);
      sp.label = nullptr;
    }
    if (sp.square != nullptr) {
      sp.square->setVisible(false);
      sp.square->setTouchHandler({});
    }
  }
  // The particles stop and go with the board.
  effects_.tearDown();
  // The windows' names are free again for the next screen.
  for (const char* name : {names::kBonus, names::kQuestion, names::kNewGame, names::kBar}) ctx_.gui.destroy(name);
}

void level::leave(int levelStep, const std::string& scene, SceneEffect effect) {
  if (!scene_ || scene_->model->left()) return;
  selection_.levelRange += levelStep;
  cleanLevel();
  ctx_.engine.scenes.gotoScene(scene, effect);
}

// ---- automation ----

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
  const TurnModel& m = *s.model;
  nlohmann::json cubes = nlohmann::json::array();
  if (m.cubesMade()) {
    for (const TurnModel::Cube& c : m.cubes()) {
      const Group* node = s.cubes[static_cast<std::size_t>(c.id - 1)];
      cubes.push_back({{"id", c.id},
                       {"row", c.myCube_Row_Number},
                       {"visible", c.visible},
                       {"x", node->x()},
                       {"y", node->y()}});
    }
  }
  nlohmann::json spaces = nlohmann::json::array();
  for (const TurnModel::Space& sp : m.spaces()) {
    const SpaceNodes& n = *nodes(sp.id);
    spaces.push_back({{"id", sp.id},
                      {"value", sp.value},
                      {"label", n.label != nullptr ? nlohmann::json(n.label->text()) : nlohmann::json(nullptr)},
                      {"isSelected", sp.isSelected},
                      {"x", n.square->x()},
                      {"y", n.square->y()},
                      {"alpha", n.square->alpha()},
                      {"visible", n.square->visible()},
                      {"marked", n.square->bottom() == kMarkedFillBottom}});
  }
  return {{"operation", std::string(operationName(m.operation()))},
          {"operationIndex", m.operationIndex()},
          {"level", m.L()},
          {"levelKey", m.levelKey()},
          {"score", m.score()},
          {"SavedScore", numberJson(m.SavedScore())},
          {"T", numberJson(m.T())},
          {"untimed", m.untimed()},
          {"cubesLeft", m.cubesLeft()},
          {"canMark", m.canMark()},
          {"lastSpaceSelected", m.lastSpaceSelected()},
          {"levelStepper", m.levelStepper()},
          {"answer", m.answer()},
          {"nextDist", numberJson(m.nextDist())},
          {"phase", TurnModel::phaseName(m.phase())},
          {"cubes", cubes},
          {"spaces", spaces},
          {"marker",
           {{"visible", s.marker->visible()},
            {"x", s.marker->x()},
            {"y", s.marker->y()},
            {"top", s.group->numChildren() > 0 && &s.group->child(s.group->numChildren() - 1) == s.marker}}},
          {"emitter", effects_.emitterJson()},
          {"motion", effects_.motion()},
          {"turns", end_.recorder().turnsJson()},
          {"bonus", end_.recorder().bonusJson()}};
}

std::optional<Point> level::spaceCentre(int id) const {
  if (!showing()) return std::nullopt;
  const SpaceNodes* sp = nodes(id);
  if (sp == nullptr || sp->square == nullptr) return std::nullopt;
  return sp->square->contentCentre();
}

void level::focusTargets(std::vector<engine::FocusTarget>& out) const {
  if (!showing()) return;
  for (const TurnModel::Space& model : scene_->model->spaces()) {
    const SpaceNodes& sp = *nodes(model.id);
    if (sp.square == nullptr || !sp.square->touchHandler() || !sp.square->worldVisible()) continue;
    const Affine m = sp.square->worldTransform();
    const Point a = m.apply({0, 0}), b = m.apply({sp.square->width(), sp.square->height()});
    out.push_back(engine::FocusTarget{"space:" + std::to_string(model.id), std::min(a.x, b.x), std::min(a.y, b.y),
                                      std::fabs(b.x - a.x), std::fabs(b.y - a.y), sp.square});
  }
}

}  // namespace zorbel::play

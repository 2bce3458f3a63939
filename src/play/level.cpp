// The play scene: building the board and windows, leaving, and its automation state.
#include "play/level.hpp"

#include <cassert>
#include <cmath>

#include "data/boxes.hpp"
#include "engine/display/image.hpp"
#include "engine/display/stage.hpp"
#include "engine/gui/gui.hpp"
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
  ButtonDesc d = playButton(name, "WIN3", "", icon, scale, barSlot(slot), std::move(onRelease));
  d.theme = kBarTheme;
  d.square = true;
  return d;
}

}  // namespace

// ---- the module ----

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

std::int64_t level::valueOf(int id) const {
  const Scene& s = builtScene();
  return Board::spaceValue(id, s.operation, s.composites);
}

void level::cancelSaid(TimerHandle timer, const std::string& line, bool always) {
  if (!timer) return;
  ctx_.engine.timers.cancel(timer);
  if (always) say(line);
  else debugLine(line);
}

level::Scene& level::builtScene() const {
  // Builders, turns and their timers run only between newScene() and the clean hook, which owns the
  // scope that ends every timer of the build; so a build is always there when they run.
  assert(scene_ != nullptr && "the play scene's state is used outside a build");
  return *scene_;
}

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

// ---- building ----

void level::readSettings(Scene& s) {
  Box settings = ctx_.store.openBox(data::settingsBox);
  const auto t = settings.readNumberIn(data::timerKey, data::minTimer, data::maxTimer);
  s.T = t.value_or(data::defaultTimer);
  // The store has said why a value it holds is unusable; a missing one is ours to say.
  if (t.absent())
    say("saved data: box settings key timer is missing; the turn delay is " + engine::numberText(s.T) + " ms");
}

std::unique_ptr<Group> level::newScene(Scope& scope) {
  // Fresh tables for cubes, spaces, labels and shimmers.
  scene_ = std::make_unique<Scene>();
  Scene& s = *scene_;
  s.generation = ++builds_;
  s.scope = &scope;

  // The turn delay comes first: the debug line says it before anything is built.
  readSettings(s);
  debugLine("timer time = " + engine::numberText(s.T));

  // The scene group; nothing of an earlier play screen's particles remains.
  auto group = std::make_unique<Group>();
  group->setName("level");
  s.group = group.get();
  effects_.tearDown();

  debugLine("Level start");

  // The operation and level, copied from the selection.
  s.operation = operationFromFlags(selection_.plusVar, selection_.minusVar, selection_.multiplication,
                                   selection_.division);
  s.gen.emplace(s.operation, ctx_.engine.random, ctx_.engine.log, ctx_.globals.debug);
  s.L = selection_.levelRange;

  // Each build draws its questions from a sequence seeded by the clock's whole seconds.
  ctx_.engine.random.seed(static_cast<std::uint64_t>(ctx_.engine.clock.wallSeconds()));

  s.operationIndex = operationIndex(s.operation);

  // The saved best of this level.
  s.levelKey = levelKey(s.operation, s.L);
  {
    const Box scores = ctx_.store.openBox(data::scoresBox);
    const auto best = data::readBest(scores, s.levelKey);
    s.SavedScore = best.value_or(0);
    if (best.absent()) say("saved data: box scores key " + s.levelKey + " is missing; the best score is 0");
  }
  debugLine("SavedScore = " + engine::numberText(s.SavedScore));
  debugLine("score name = " + s.levelKey);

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

  // Where spaces stand for composite numbers, the level's run of them numbers the board.
  if (usesComposites(s.operation)) s.composites = buildCompositeList(s.L);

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
    if (shimmer) sp.shimmer = &s.shimmers->insert(std::move(shimmer));
    if (Board::hasLabel(row)) {
      auto label = ctx_.engine.assets.newText(std::to_string(sp.value), game::kFont, 12);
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
  WindowDesc bonus = playWindow("Bonus", kBarTheme, scale,
                                Place{Length::percent(50), Length::percent(50), Length::units(250),
                                      Length::automatic(), 0.5, 0.5},
                                "Bonus Question", gui::DragAxes::Y);
  bonus.holdsFocus = true;
  gui.create(std::move(bonus));
  gui.create(playLabel("Bonus_Q", "Bonus", std::string(17, ' '), scale, Place::stacked()));
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "bonus_Button" + std::to_string(i);
    gui.create(playButton(name, "Bonus", std::string(21, ' '), 0, scale, Place::stacked(),
                          [this, i](gui::Widget&) { onBonus(i); }));
    gui.setProperty(name, "correct", false);
  }
  gui.layout("Bonus");
  gui.hide("Bonus");
}

void level::buildNewGameWindow() {
  Scene& s = builtScene();
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  // The bottom bar stands in front of it and stays in the keys' reach.
  WindowDesc win2 = playWindow("WIN2", kPanelTheme, scale,
                               Place::at(Length::units(0), Length::units(0), Length::percent(100), Length::percent(100)),
                               "New Game?    Level " + std::to_string(s.L), gui::DragAxes::Both);
  win2.holdsFocus = true;
  gui.create(std::move(win2));
  gui.create(playLabel("High_score", "WIN2", "Best IQ = " + engine::numberText(s.SavedScore), scale,
                       newGameRow(kHighScoreRow)));
  gui.create(playLabel("Current_score", "WIN2", "Current IQ = 0", scale, newGameRow(kCurrentScoreRow)));
  gui.create(playButton("beginGame", "WIN2", "Begin", 0, scale, newGameRow(kBeginRow),
                        [this](gui::Widget&) { onBegin(); }));
  gui.create(playButton("leader_button", "WIN2", "Leader Boards", 41, scale, newGameRow(kLeaderRow - 1),
                        [this](gui::Widget&) {
                          if (!scene_) return;
                          debugLine("go to leader boards");
                          ctx_.gc.leaderboards_button(scene_->operationIndex);
                        }));
  if (s.L < ctx_.globals.levelCount) loadNextButton1();
  gui.create(playButton("Home", "WIN2", "Home", 0, scale, newGameRow(kHomeRow - 1),
                        [this](gui::Widget&) { leave(0, "menu", SceneEffect::FromTop); }));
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
  WindowDesc win = playWindow("WIN", kBarTheme, scale, questionPlace(65), "Question", gui::DragAxes::Both);
  win.onRelease = hideQuestion;
  win.onClose = hideQuestion;
  win.closeButton = true;
  gui.create(std::move(win));
  LabelDesc label = playLabel("LBL", "WIN", "Label", scale, Place::stacked());
  label.onRelease = hideQuestion;
  gui.create(std::move(label));
  gui.layout("WIN");
  gui.hide("WIN");
}

void level::buildBottomBar() {
  Scene& s = builtScene();
  const double scale = ctx_.globals.GUIScale;
  auto& gui = ctx_.gui;
  WindowDesc bar = playWindow("WIN3", kBarTheme, scale,
                              Place{Length::units(0), Length::percent(100), Length::percent(100),
                                    Length::units(kBarHeight), 0, 1},
                              "", gui::DragAxes::None);
  bar.pressCue = bar.releaseCue = 0;
  bar.layout = gui::WindowLayout::Row;
  gui.create(std::move(bar));
  gui.create(playLabel("Score", "WIN3", "IQ = 0", 0.75 * scale,
                       Place{Length::units(Stage::kContentWidth - 8), Length::percent(50), Length::units(120),
                             Length::automatic(), 1, 0.5}));
  gui.create(barButton("Go_menu", 10, 0, scale, [this](gui::Widget&) { leave(0, "menu", SceneEffect::FromLeft); }));
  if (s.L > 1)
    gui.create(barButton("Previous", 43, 1, scale,
                         [this](gui::Widget&) { leave(-1, "level", SceneEffect::FromRight); }));
  if (s.L < ctx_.globals.levelCount) loadNextButton();
  gui.create(barButton("Reload", 3, s.reloadSlot(), scale,
                       [this](gui::Widget&) { leave(0, "level", SceneEffect::Flip); }));
  gui.layout("WIN3");
}

void level::loadNextButton() {
  Scene& s = builtScene();
  if (!(s.SavedScore > 1) || ctx_.gui.exists("Next_Level")) return;
  ctx_.gui.create(barButton("Next_Level", 6, s.reloadSlot() + 1, ctx_.globals.GUIScale,
                            [this](gui::Widget&) { leave(1, "level", SceneEffect::FromRight); }));
}

void level::loadNextButton1() {
  Scene& s = builtScene();
  if (!(s.SavedScore > 1) || ctx_.gui.exists("Next")) return;
  ctx_.gui.create(playButton("Next", "WIN2", "Next", 6, ctx_.globals.GUIScale, newGameRow(kNextRow),
                             [this](gui::Widget&) { leave(1, "level", SceneEffect::FromRight); }));
}

// ---- leaving ----

void level::cleanLevel() {
  if (!scene_) return;
  Scene& s = *scene_;
  // A game under way when the player leaves is recorded as left, with its score so far.
  if (recorder_.playing()) {
    recorder_.endGame(progress::Outcome::Left, s.score);
    recorder_.flush();
  }
  // The turn timers and the move; the scope would end them too, but these are said.
  cancelSaid(s.theTimer, "theTimer cancled", false);
  cancelSaid(s.move_Cube_Timer, "move_Cube_Timer cancled", false);
  if (s.cellTween1) {
    ctx_.engine.transitions.cancel(s.cellTween1);
    debugLine("cellTween1 cancled");
  }
  // Texts still flying across the screen stop.
  effects_.cancelFlights();
  // Labels go; spaces stay in the group, hidden and deaf.
  for (Space& sp : s.spaces) {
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

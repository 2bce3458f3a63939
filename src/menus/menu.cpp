// The menu scene: Play, the Game Menu, the Levels, Settings and More settings windows and their saved values.
#include "menus/menu.hpp"

#include <cassert>

#include "data/boxes.hpp"
#include "data/player_settings.hpp"
#include "engine/display/stage.hpp"
#include "engine/gui/widget.hpp"
#include "engine/number_text.hpp"
#include "engine/particles/particles.hpp"
#include "engine/text/text.hpp"

namespace zorbel::menus {

using engine::gui::ButtonDesc;
using engine::gui::DragAxes;
using engine::gui::DragButtonDesc;
using engine::gui::FrameStyle;
using engine::gui::LabelDesc;
using engine::gui::Length;
using engine::gui::Place;
using engine::gui::SliderDesc;
using engine::gui::SwitchDesc;
using engine::gui::TextAlign;
using engine::gui::Widget;
using engine::gui::WindowDesc;
using engine::tr;
using engine::trc;
using engine::fmt;

// ---- helpers ----

namespace {

constexpr const char* kPlay = "Play";
constexpr const char* kGameMenu = "WIN1";
constexpr const char* kSettingsWindow = "Settings_Window";
constexpr const char* kLevelsWindow = "LVL_MENU";
constexpr const char* kSoundLabel = "OnOff";
constexpr const char* kMoreSettingsWindow = "More_Settings_Window";
constexpr const char* kMoreSettingsButton = "moreSettings";
constexpr const char* kUntimedSwitch = "untimedSwitch";
constexpr const char* kMotionSwitch = "motionSwitch";
constexpr const char* kLargeTextSwitch = "largeTextSwitch";

constexpr const char* kMenuTheme = "theme_3";
constexpr int kTapCue = 1;
constexpr int kReleaseCue = 3;
constexpr int kSwitchCue = 5;

constexpr int kLockedIcon = 20;
constexpr int kOpenIcon = 9;
constexpr int kCompletedIcon = 15;

// A best above this means the level was completed at least once.
constexpr double kCompletedBest = 1;

// Sizes in content units at scale 1; vertical ones follow the scale, as the caption bar does.
constexpr double kWindowWidth = 300;
constexpr double kSettingsWidth = 260;
constexpr double kMargin = 10;
constexpr double kGap = 8;
constexpr double kButtonHeight = 40;
constexpr double kLevelsWidth = 312;
constexpr int kLevelColumns = 3;
// Large text needs the room of two columns for "Level 10" to be drawn whole.
constexpr int kLargeTextLevelColumns = 2;
constexpr double kLevelGap = 6;
constexpr double kLevelTextSize = 14;

// The Sound label as built, and as the switch sets it.
std::string soundText(bool on) {
  // TRANSLATORS: the Settings window's label over the sound switch.
  return on ? tr("Sound On") : tr("Sound Off");
}
std::string soundSwitchedText(bool on) {
  // TRANSLATORS: the same label once the switch has been moved.
  return on ? tr("Sound : On") : tr("Sound : Off");
}

// The settings every window of the menu shares.
WindowDesc menuWindow(const std::string& name, const std::string& caption, int icon, double scale,
                      Place place, engine::gui::Handler onClose) {
  WindowDesc d;
  d.name = name;
  d.theme = kMenuTheme;
  d.scale = scale;
  d.place = place;
  d.caption = caption;
  d.icon = icon;
  d.pressCue = kTapCue;
  d.releaseCue = kReleaseCue;
  d.onClose = std::move(onClose);
  d.closeButton = true;
  d.holdsFocus = true;
  d.drag = DragAxes::Y;
  d.glide = 0.7;
  return d;
}

// A button of the menu: theme, scale, cues and the shadow every button carries.
ButtonDesc menuButton(const std::string& name, const std::string& parent, const std::string& caption, int icon,
                      double scale, Place place, engine::gui::Handler onRelease) {
  ButtonDesc d;
  d.name = name;
  d.theme = kMenuTheme;
  d.scale = scale;
  d.parent = parent;
  d.place = place;
  d.caption = caption;
  d.icon = icon;
  d.pressCue = kTapCue;
  d.releaseCue = kReleaseCue;
  d.onRelease = std::move(onRelease);
  d.frame = FrameStyle::ButtonShadow;
  return d;
}

// Cell (column, row) of a grid of buttons inside a window `width` units wide.
Place gridCell(int column, int row, int columns, double width, double scale, double columnGap = kGap) {
  const double margin = kMargin * scale, gap = kGap * scale;
  const double cellW = (width - 2 * margin - (columns - 1) * columnGap * scale) / columns;
  const double x = margin + column * (cellW + columnGap * scale);
  const double y = engine::gui::Gui::kCaptionBar * scale + row * (kButtonHeight * scale + gap);
  return Place::at(Length::units(x), Length::units(y), Length::units(cellW), Length::automatic());
}

}  // namespace

menu::menu(game::GameContext& ctx, game::GameSelection& selection)
    : ctx_(ctx),
      selection_(selection),
      platform_(platformOf(ctx.device.platformName)),
      links_(ctx.settings, ctx.engine.urls),
      rate_(ctx.store, ctx.alerts, ctx.engine.log, links_, platform_),
      settings_(ctx.store, ctx.engine.log) {
  // No effect of an earlier scene lives on behind the menu.
  ctx_.particles.stopUpdates();
  ctx_.particles.clear();
  // The rating prompt, once per run.
  RateIds ids;
  ids.android = ctx_.settings.get("packageId");
  ids.ios = ctx_.settings.get("storeId");
  packageId_ = ids.android.value_or("");
  storeId_ = ids.ios.value_or("");
  rate_.rateThis(ids);
  // "Rate it" opens the store of the platform it runs on.
  rateLink_ = rateLinkFor(platform_);
}

menu::~menu() = default;

// ---- the scene ----

nlohmann::json menu::stateJson() const {
  nlohmann::json out{{"levelRange", selection_.levelRange}};
  for (const game::OperationInfo& op : game::kOperations) out[std::string(op.selectionKey)] = selection_.chose(op.op);
  return out;
}

std::unique_ptr<engine::Group> menu::newScene(engine::Scope&) {
  auto group = std::make_unique<engine::Group>();
  engine::Group* localGroup = group.get();
  // The selection starts empty on every entry.
  clearOperation();
  selection_.levelRange = 1;
  readSettings();
  ctx_.engine.audio.setVolume(settings_.sound() ? settings_.volume() : 0);
  auto background = ctx_.engine.assets.newImage(ctx_.globals.backgroundImage);
  background->setAnchor(0, 0);
  group->insert(std::move(background));
  // Banners of earlier visits stay; the client keeps them in front.
  ctx_.ads.banner(engine::Stage::kContentWidth / 2, engine::Stage::kContentHeight - 20, 300, 40);
  buildSettingsWindow();
  buildMoreSettingsWindow();
  buildGameMenu();
  buildLevelsWindow();
  buildPlayButton();
  group->clean = [this, localGroup] { cleanUp(*localGroup); };
  if (ctx_.globals.debug) ctx_.engine.log.line("page is complete");
  return group;
}

void menu::cleanUp(engine::Group& group) {
  const bool debug = ctx_.globals.debug;
  if (debug) ctx_.engine.log.line("clean menu function ");
  while (group.numChildren() > 0) {
    if (debug) ctx_.engine.log.line("Number of localGroup = " + std::to_string(group.numChildren()));
    group.remove(group.child(group.numChildren() - 1));
  }
}

void menu::destroyMenuWindows() {
  for (const char* name : {kMoreSettingsWindow, kSettingsWindow, kGameMenu, kPlay, kLevelsWindow})
    if (ctx_.gui.exists(name)) ctx_.gui.destroy(name);
}

menu::Visit& menu::visit() {
  // readSettings() makes the visit at the start of every build, before any window that reads it.
  assert(visit_ != nullptr && "the menu's saved values are read before a build read them");
  return *visit_;
}

// ---- the Settings window ----

void menu::readSettings() {
  engine::Box scores = ctx_.store.openBox(data::scoresBox);
  settings_.read(data::PlayerSettings::Reader::Menu,
                 {data::Setting::Sound, data::Setting::Volume, data::Setting::Timer, data::Setting::Untimed,
                  data::Setting::Motion, data::Setting::LargeText});
  visit_ = std::make_unique<Visit>(Visit{std::move(scores)});
}

// The Settings window, laid out and hidden at once.
void menu::buildSettingsWindow() {
  engine::gui::Gui& gui = ctx_.gui;
  const double s = ctx_.globals.GUIScale;
  const Place place = Place::centredAt(Length::percent(50), Length::percent(45), Length::units(kSettingsWidth),
                                       Length::automatic());
  gui.create(menuWindow(kSettingsWindow, trc("window", "Settings"), 11, s, place, [this](Widget&) {
    ctx_.gui.show(kGameMenu, true);
    ctx_.gui.hide(kSettingsWindow, true);
  }));
  const bool storedSound = settings_.sound();
  LabelDesc sound;
  sound.name = kSoundLabel;
  sound.theme = "theme_1";
  sound.scale = s;
  sound.parent = kSettingsWindow;
  sound.place = Place::stacked();
  sound.caption = soundText(storedSound);
  sound.icon = 0;
  sound.align = TextAlign::Centre;
  gui.create(sound);

  SwitchDesc onOff;
  onOff.name = "SWITCH";
  onOff.theme = "theme_2";
  onOff.scale = s;
  onOff.parent = kSettingsWindow;
  onOff.place = Place::stacked();
  onOff.pressCue = kSwitchCue;
  onOff.on = storedSound;
  onOff.onChange = [this](Widget& w) { onSwitch(w.value().value_or(0) != 0); };
  gui.create(onOff);

  SliderDesc slider;
  slider.name = "SLIDER";
  slider.theme = "theme_1";
  slider.scale = s;
  slider.parent = kSettingsWindow;
  slider.place = Place::stacked();
  slider.min = 0;
  slider.max = 100;
  slider.step = 1;
  slider.value = settings_.volume() * 100;
  slider.tickEvery = 2;
  // TRANSLATORS: the bubble over the volume slider while it moves; {} is the volume from 0 to 100.
  slider.bubbleFormat = tr("volume: {}%");
  // The player hears the volume while choosing it; it is kept when the finger lifts.
  slider.onChange = [this](Widget& w) {
    ctx_.engine.audio.setVolume(settings_.sound() ? w.value().value_or(0) / 100 : 0);
  };
  slider.onRelease = [this](Widget& w) {
    settings_.set(data::Setting::Volume, w.value().value_or(0) / 100);
  };
  gui.create(slider);

  LabelDesc timerLabel;
  timerLabel.name = "LBL_DRAG1";
  timerLabel.theme = "theme_1";
  timerLabel.scale = s;
  timerLabel.parent = kSettingsWindow;
  timerLabel.place = Place::stacked();
  // TRANSLATORS: over the drag button that sets how many seconds a turn lasts.
  timerLabel.caption = tr("Timer Setting");
  timerLabel.align = TextAlign::Centre;
  gui.create(timerLabel);

  // The three prints are the drag button's own diagnostics, shown with or without debug.
  DragButtonDesc timer;
  timer.name = "BUT_DRAG";
  timer.theme = "theme_1";
  timer.scale = s;
  timer.parent = kSettingsWindow;
  timer.place = Place::stacked(Length::units(120));
  timer.min = 5;
  timer.max = 15;
  timer.step = 1;
  timer.value = settings_.timer() / 1000;
  timer.onChange = [this](Widget& w) { ctx_.engine.log.line(engine::numberText(w.value().value_or(0))); };
  timer.onPress = [this](Widget&) { ctx_.engine.log.line("Pressed!"); };
  timer.onRelease = [this](Widget& w) {
    ctx_.engine.log.line("Released!");
    settings_.set(data::Setting::Timer, w.value().value_or(5) * 1000);
  };
  gui.create(timer);

  ButtonDesc more = menuButton(kMoreSettingsButton, kSettingsWindow,
                               // TRANSLATORS: opens a window of three more switches: no timer, moving pictures, large text.
                               tr("More settings"), 0, s, Place::stacked(), [this](Widget&) {
                                 ctx_.gui.show(kMoreSettingsWindow, true);
                                 ctx_.gui.hide(kSettingsWindow, true);
                               });
  gui.create(more);
  gui.layout(kSettingsWindow);
  gui.hide(kSettingsWindow);
}

// The window of the switches that make the game easier to play, laid out and hidden at once.
void menu::buildMoreSettingsWindow() {
  engine::gui::Gui& gui = ctx_.gui;
  const double s = ctx_.globals.GUIScale;
  const Place place = Place::centredAt(Length::percent(50), Length::percent(45), Length::units(kSettingsWidth),
                                       Length::automatic());
  gui.create(menuWindow(kMoreSettingsWindow, tr("More settings"), 11, s, place, [this](Widget&) {
    ctx_.gui.show(kSettingsWindow, true);
    ctx_.gui.hide(kMoreSettingsWindow, true);
  }));
  struct Row {
    const char* label;
    const char* name;
    std::string caption;
    bool on;
    void (menu::*changed)(bool);
  };
  const Row rows[] = {
      // TRANSLATORS: a switch: when on, a question waits for the answer as long as it takes.
      {"untimedLabel", kUntimedSwitch, tr("No timer"), settings_.untimed(), &menu::onUntimedChanged},
      // TRANSLATORS: a switch: when off, nothing on the screen spins, shines or sparkles.
      {"motionLabel", kMotionSwitch, tr("Moving pictures"), settings_.motion(), &menu::onMotionChanged},
      // TRANSLATORS: a switch: when on, every word of the game is drawn bigger.
      {"largeTextLabel", kLargeTextSwitch, tr("Large text"), settings_.largeText(), &menu::onLargeTextChanged},
  };
  for (const Row& row : rows) {
    LabelDesc label;
    label.name = row.label;
    label.theme = "theme_1";
    label.scale = s;
    label.parent = kMoreSettingsWindow;
    label.place = Place::stacked();
    label.caption = row.caption;
    label.align = TextAlign::Centre;
    gui.create(label);

    SwitchDesc sw;
    sw.name = row.name;
    sw.theme = "theme_2";
    sw.scale = s;
    sw.parent = kMoreSettingsWindow;
    sw.place = Place::stacked();
    sw.pressCue = kSwitchCue;
    sw.on = row.on;
    sw.onChange = [this, changed = row.changed](Widget& w) { (this->*changed)(w.value().value_or(0) != 0); };
    gui.create(sw);
  }
  gui.layout(kMoreSettingsWindow);
  gui.hide(kMoreSettingsWindow);
}

void menu::onUntimedChanged(bool on) { settings_.set(data::Setting::Untimed, on); }

// The next play screen is built still or moving; the menu has nothing that moves on its own.
void menu::onMotionChanged(bool on) {
  settings_.set(data::Setting::Motion, on);
  ctx_.looks.motion = on;
}

// Every window, this one too, is laid out and drawn again at once; the Levels window, whose
// columns follow the text's size, is built again.
void menu::onLargeTextChanged(bool on) {
  settings_.set(data::Setting::LargeText, on);
  game::setLargeText(ctx_, on);
  if (ctx_.gui.exists(kLevelsWindow)) ctx_.gui.destroy(kLevelsWindow);
  buildLevelsWindow(false);
}

void menu::onSwitch(bool on) {
  if (ctx_.gui.exists(kSoundLabel)) ctx_.gui.setCaption(kSoundLabel, soundSwitchedText(on));
  settings_.set(data::Setting::Sound, on);
  ctx_.engine.audio.setVolume(on ? settings_.volume() : 0);
}

bool menu::toggleSound() {
  if (!visit_) readSettings();
  const bool on = !settings_.sound();
  if (ctx_.gui.exists("SWITCH")) ctx_.gui.setValue("SWITCH", on ? 1 : 0);
  onSwitch(on);
  return true;
}

// ---- the Game Menu ----

// The Game Menu, laid out and hidden at once.
void menu::buildGameMenu() {
  engine::gui::Gui& gui = ctx_.gui;
  const double s = ctx_.globals.GUIScale;
  const Place place =
      Place::centredAt(Length::percent(50), Length::percent(45), Length::units(kWindowWidth), Length::automatic());
  gui.create(menuWindow(kGameMenu, tr("Game Menu"), 0, s, place, [this](Widget&) {
    clearOperation();
    ctx_.gui.show(kPlay, true);
    ctx_.gui.hide(kGameMenu, true);
  }));

  // Two columns, read left to right and top to bottom in the menu's order.
  int cell = 0;
  auto next = [&] {
    const Place p = gridCell(cell % 2, cell / 2, 2, kWindowWidth, s);
    ++cell;
    return p;
  };
  // The four operation buttons, named and captioned after their operation.
  for (const game::OperationInfo& op : game::kOperations)
    gui.create(menuButton(std::string(op.name), kGameMenu, tr(op.caption), op.icon, s, next(),
                          [this, &op](Widget&) { chooseOperation(op); }));
  gui.create(menuButton("settings", kGameMenu, trc("button", "Settings"), 11, s, next(), [this](Widget&) {
    ctx_.gui.show(kSettingsWindow, true);
    ctx_.gui.hide(kGameMenu, true);
  }));
  gui.create(menuButton("More_games", kGameMenu, tr("More Games"), 14, s, next(),
                        [this](Widget&) { ctx_.ads.openAdLink(); }));
  gui.create(menuButton("Rate_it", kGameMenu,
                        // TRANSLATORS: opens the app store's page to give the game stars.
                        tr("Rate it"), 45, s, next(),
                        [this](Widget&) { links_.open(rateLink_, packageId_, storeId_); }));
  gui.create(menuButton("Like_Us", kGameMenu,
                        // TRANSLATORS: opens the game's page on the social network.
                        tr("Like Us"), 27, s, next(),
                        [this](Widget&) { links_.likeUs(platform_); }));
  // "Back" alone on the last row, in the middle.
  Place back = next();
  back.x = Length::percent(50);
  back.anchorX = 0.5;
  gui.create(menuButton("Go_back", kGameMenu, tr("Back"), 10, s, back, [this](Widget&) {
    ctx_.gui.show(kPlay, true);
    ctx_.gui.hide(kGameMenu, true);
  }));
  gui.layout(kGameMenu);
  gui.hide(kGameMenu);
}

void menu::clearOperation() { selection_.operation.reset(); }

void menu::chooseOperation(const game::OperationInfo& op) {
  selection_.operation = op.op;
  refreshLevelButtons(op.levelPrefix);
  ctx_.gui.hide(kGameMenu, true);
  ctx_.gui.show(kLevelsWindow, true);
  if (ctx_.globals.debug) applyDebugUnlocks();
}

// ---- the Levels window ----

// The Levels window, seen fading out as the menu comes up (or hidden at once).
void menu::buildLevelsWindow(bool fadeOut) {
  engine::gui::Gui& gui = ctx_.gui;
  const double s = ctx_.globals.GUIScale;
  const Place place =
      Place::centredAt(Length::percent(50), Length::percent(45), Length::units(kLevelsWidth), Length::automatic());
  gui.create(menuWindow(kLevelsWindow, tr("Levels"), 40, s, place, [this](Widget&) {
    clearOperation();
    ctx_.gui.hide(kLevelsWindow, true);
    ctx_.gui.show(kGameMenu, true);
  }));
  const int columns = ctx_.looks.textScale > 1 ? kLargeTextLevelColumns : kLevelColumns;
  for (int n = 1; n <= ctx_.globals.levelCount; ++n) {
    Place cell = gridCell((n - 1) % columns, (n - 1) / columns, columns, kLevelsWidth, s, kLevelGap);
    // A last level alone on its row sits in the middle, as "Back" does.
    if (n == ctx_.globals.levelCount && (n - 1) % columns == 0 && columns > 1) {
      cell.x = Length::percent(50);
      cell.anchorX = 0.5;
    }
    ButtonDesc d = menuButton("Level" + std::to_string(n), kLevelsWindow,
                              fmt("Level {1}", {std::to_string(n)}), 0, s, cell,
                              [this, n](Widget& w) {
                                if (w.active()) startLevel(n);
                              });
    d.textSize = kLevelTextSize;
    d.enabled = false;
    gui.create(d);
  }
  gui.hide(kLevelsWindow, fadeOut);
  gui.layout(kLevelsWindow);
}

void menu::refreshLevelButtons(std::string_view prefix) {
  engine::gui::Gui& gui = ctx_.gui;
  auto best = [&](int k) { return data::readBest(visit().scores, data::levelKey(prefix, k)).value_or(0); };
  for (int n = 1; n <= ctx_.globals.levelCount; ++n) {
    const std::string name = "Level" + std::to_string(n);
    if (n == 1) {
      gui.setEnabled(name, true);
      gui.setIcon(name, best(1) > kCompletedBest ? kCompletedIcon : kOpenIcon);
      continue;
    }
    gui.setEnabled(name, false);
    gui.setIcon(name, kLockedIcon);
    if (best(n - 1) > kCompletedBest) {
      gui.setEnabled(name, true);
      gui.setIcon(name, kOpenIcon);
    }
    if (best(n) > kCompletedBest) {
      gui.setEnabled(name, true);
      gui.setIcon(name, kCompletedIcon);
    }
  }
}

void menu::applyDebugUnlocks() {
  const int last = ctx_.globals.levelCount;
  if (last >= 10) ctx_.gui.setEnabled("Level10", true);
  if (last >= 1) ctx_.gui.setEnabled("Level" + std::to_string(last), true);
}

void menu::startLevel(int level) {
  ctx_.gui.hide(kLevelsWindow, true);
  selection_.levelRange = level;
  ctx_.engine.scenes.gotoScene("level", engine::SceneEffect::FromRight);
  destroyMenuWindows();
}

// ---- Play ----

// "Play", the one thing on screen once the Levels window has faded.
void menu::buildPlayButton() {
  const double s = ctx_.globals.GUIScale;
  const Place place = Place::centredAt(Length::percent(50), Length::percent(50), Length::units(160),
                                       Length::automatic());
  ctx_.gui.create(menuButton(kPlay, "", tr("Play"), 0, s, place, [this](Widget&) {
    ctx_.gui.hide(kPlay, true);
    ctx_.gui.show(kGameMenu, true);
  }));
}

}  // namespace zorbel::menus

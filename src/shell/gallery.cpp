#include "shell/gallery.hpp"

#include <string>
#include <vector>

namespace zorbel::shell {

using engine::gui::ButtonDesc;
using engine::gui::DragAxes;
using engine::gui::DragButtonDesc;
using engine::gui::FrameStyle;
using engine::gui::Gui;
using engine::gui::LabelDesc;
using engine::gui::Length;
using engine::gui::Place;
using engine::gui::SliderDesc;
using engine::gui::SwitchDesc;
using engine::gui::TextAlign;
using engine::gui::WindowDesc;
using engine::gui::WindowLayout;

namespace {

const char* const kWindows[] = {"gallery_menu", "gallery_game", "gallery_settings", "gallery_bar"};

Place cell(double x, double y, double w, double h = 40) {
  return Place::at(Length::units(x), Length::units(y), Length::units(w), Length::units(h));
}

WindowDesc window(const char* name, const char* theme, const char* caption, int icon, double y, double h,
                  Gui& gui) {
  WindowDesc d;
  d.name = name;
  d.theme = theme;
  d.place = Place::at(Length::units(6), Length::units(y), Length::units(300), Length::units(h));
  d.caption = caption;
  d.icon = icon;
  d.pressCue = 1;
  d.releaseCue = 3;
  d.closeButton = true;
  d.drag = DragAxes::Both;
  d.onClose = [&gui, n = std::string(name)](engine::gui::Widget&) { gui.hide(n, true); };
  return d;
}

ButtonDesc button(const char* name, const char* parent, const char* theme, const char* caption, int icon,
                  Place place) {
  ButtonDesc d;
  d.name = name;
  d.theme = theme;
  d.parent = parent;
  d.place = place;
  d.caption = caption;
  d.icon = icon;
  d.opacity = 0.9;
  d.pressCue = 1;
  d.releaseCue = 3;
  d.frame = FrameStyle::ButtonShadow;
  return d;
}

}  // namespace

std::unique_ptr<engine::Group> buildGallery(engine::Engine& engine, Gui& gui) {
  auto group = std::make_unique<engine::Group>();
  auto background = engine.assets.newImage("background.png", engine::Stage::kContentWidth,
                                           engine::Stage::kContentHeight);
  background->setAnchor(0, 0);
  group->insert(std::move(background));

  // theme_3: a window with a caption icon, a close button and buttons in their three states.
  gui.create(window("gallery_menu", "theme_3", "Game Menu", 40, 4, 136, gui));
  gui.create(button("gallery_add", "gallery_menu", "theme_3", "Add", 7, cell(8, 42, 139)));
  gui.create(button("gallery_sub", "gallery_menu", "theme_3", "Subtract", 8, cell(153, 42, 139)));
  const struct {
    const char* name;
    const char* caption;
    int icon;
  } levels[] = {{"gallery_level1", "Level 1", 15}, {"gallery_level2", "Level 2", 9}, {"gallery_level3", "Level 3", 20}};
  for (int i = 0; i < 3; ++i)
    gui.create(button(levels[i].name, "gallery_menu", "theme_3", levels[i].caption, levels[i].icon,
                      cell(8 + i * 95, 88, 89)));
  gui.setEnabled("gallery_level3", false);

  // theme_2: labels in the label box, buttons and the switch.
  gui.create(window("gallery_game", "theme_2", "New Game?    Level 7", 0, 146, 134, gui));
  LabelDesc best;
  best.name = "gallery_best";
  best.theme = "theme_2";
  best.parent = "gallery_game";
  best.place = cell(8, 44, 196);
  best.caption = "Best IQ = 42";
  best.textColor = engine::Color{255, 255, 255, 255};
  best.frame = FrameStyle::LabelBox;
  gui.create(best);
  SwitchDesc sw;
  sw.name = "gallery_switch";
  sw.theme = "theme_2";
  sw.parent = "gallery_game";
  sw.place = cell(212, 44, 80);
  sw.on = true;
  sw.pressCue = 5;
  gui.create(sw);
  gui.create(button("gallery_begin", "gallery_game", "theme_2", "Begin", 0, cell(8, 92, 90)));
  gui.create(button("gallery_next", "gallery_game", "theme_2", "Next", 6, cell(104, 92, 90)));
  gui.create(button("gallery_leader", "gallery_game", "theme_2", "Leaders", 41, cell(200, 92, 92)));

  // theme_1: the slider with its ticks, the drag button, plain labels.
  gui.create(window("gallery_settings", "theme_3", "Settings", 11, 286, 132, gui));
  SliderDesc slider;
  slider.name = "gallery_slider";
  slider.theme = "theme_1";
  slider.parent = "gallery_settings";
  slider.place = cell(8, 42, 284);
  slider.min = 0;
  slider.max = 100;
  slider.step = 1;
  slider.tickEvery = 2;
  slider.value = 70;
  slider.bubbleFormat = "volume: {}%";
  gui.create(slider);
  LabelDesc timer;
  timer.name = "gallery_timer";
  timer.theme = "theme_1";
  timer.parent = "gallery_settings";
  timer.place = cell(8, 84, 140);
  timer.caption = "Timer Setting";
  timer.align = TextAlign::Left;
  gui.create(timer);
  DragButtonDesc drag;
  drag.name = "gallery_drag";
  drag.theme = "theme_1";
  drag.parent = "gallery_settings";
  drag.place = cell(150, 84, 142);
  drag.value = 8;
  drag.bubbleFormat = "{} seconds";
  gui.create(drag);

  // theme_3 bottom bar: square buttons in a row and a small label at the right end.
  WindowDesc bar;
  bar.name = "gallery_bar";
  bar.theme = "theme_3";
  bar.place = Place::at(Length::units(0), Length::percent(100), Length::percent(100), Length::units(48));
  bar.place.anchorY = 1;
  bar.layout = WindowLayout::Row;
  bar.shadow = false;
  gui.create(bar);
  LabelDesc score;
  score.name = "gallery_score";
  score.theme = "theme_2";
  score.scale = 0.75;
  score.parent = "gallery_bar";
  score.place = Place::at(Length::units(312), Length::automatic(), Length::units(100), Length::automatic());
  score.place.anchorX = 1;
  score.caption = "IQ = 120";
  score.textColor = engine::Color{255, 255, 255, 255};
  score.frame = FrameStyle::LabelBox;
  gui.create(score);
  const struct {
    const char* name;
    int icon;
  } squares[] = {{"gallery_home", 10}, {"gallery_prev", 43}, {"gallery_reload", 3}, {"gallery_fwd", 6}};
  for (const auto& s : squares) {
    ButtonDesc d = button(s.name, "gallery_bar", "theme_3", "", s.icon, Place{});
    d.square = true;
    gui.create(d);
  }
  for (const char* w : kWindows) gui.layout(w);
  return group;
}

void destroyGallery(Gui& gui) {
  for (const char* w : kWindows)
    if (gui.exists(w)) gui.destroy(w);
}

}  // namespace zorbel::shell

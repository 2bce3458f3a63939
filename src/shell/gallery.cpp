// The review screen with a control of every kind in every theme.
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

// Builds one sample window per theme and a bottom bar in the Gui, lays each of them out, and hands
// back a group that holds just the background image. The widgets are reached through the Gui by
// fixed names and not through that group, so they need their own teardown in destroyGallery. This
// list of window names drives both the layout pass and that teardown, so a window added to the
// screen must be added here too.
const char* const kWindows[] = {"gallery_theme_1", "gallery_theme_2", "gallery_theme_3", "gallery_bar"};

// The default height of 40 suits the two control rows of a sample window: a row starting at 42
// ends at 82, which leaves 8 units before the next one at 90.
Place cell(double x, double y, double w, double h = 40) {
  return Place::at(Length::units(x), Length::units(y), Length::units(w), Length::units(h));
}

// Fills in a description and creates nothing; the caller passes it to gui.create.
WindowDesc window(const char* name, const char* theme, const char* caption, int icon, double y, double h,
                  Gui& gui, double scale) {
  WindowDesc d;
  d.scale = scale;
  d.name = name;
  d.theme = theme;
  d.place = Place::at(Length::units(6), Length::units(y), Length::units(300), Length::units(h));
  d.caption = caption;
  d.icon = icon;
  d.pressCue = 1;
  d.releaseCue = 3;
  d.closeButton = true;
  d.drag = DragAxes::Both;
  // Closing hides the window and leaves its removal to destroyGallery. The callback owns a copy of
  // the name because it runs long after this call, and it holds gui by reference, so gui must
  // outlive the window.
  d.onClose = [&gui, n = std::string(name)](engine::gui::Widget&) { gui.hide(n, true); };
  return d;
}

// Returns the description uncreated so that callers can still set square or enabled before
// gui.create.
ButtonDesc button(const char* name, const char* parent, const char* theme, const char* caption, int icon,
                  Place place, double scale) {
  ButtonDesc d;
  d.scale = scale;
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

// One window of one theme holding a control of every kind.
struct Sample {
  // Also the prefix for the names of the controls inside, so each sample needs its own.
  const char* window;
  const char* theme;
  const char* caption;
  int captionIcon;
  const char* button;
  int buttonIcon;
  int squareIcon;
  bool squareEnabled;
  bool switchOn;
  const char* label;
  double sliderValue;
  double dragValue;
};

// The window comes first because every control names it as its parent. Across its 300 units the
// upper row spans 8-112, 118-158, 164-236 and 240-292, and the lower row 8-168 and 174-292, so
// both end 8 units short of the edge.
void buildSample(Gui& gui, const Sample& s, double y, double scale) {
  const std::string w = s.window;
  gui.create(window(s.window, s.theme, s.caption, s.captionIcon, y, 140, gui, scale));
  gui.create(button((w + "_button").c_str(), s.window, s.theme, s.button, s.buttonIcon, cell(8, 42, 104), scale));
  ButtonDesc square = button((w + "_square").c_str(), s.window, s.theme, "", s.squareIcon, cell(118, 42, 40), scale);
  square.square = true;
  square.enabled = s.squareEnabled;
  gui.create(square);
  SwitchDesc sw;
  sw.name = w + "_switch";
  sw.scale = scale;
  sw.theme = s.theme;
  sw.parent = s.window;
  sw.place = cell(164, 42, 72);
  sw.on = s.switchOn;
  sw.pressCue = 5;
  gui.create(sw);
  LabelDesc label;
  label.name = w + "_label";
  label.scale = scale;
  label.theme = s.theme;
  label.parent = s.window;
  // Four units shorter than its neighbours and two lower, which keeps the centre line shared: 44 +
  // 18 and 42 + 20 both give 62.
  label.place = cell(240, 44, 52, 36);
  label.caption = s.label;
  label.textColor = engine::Color{255, 255, 255, 255};
  label.frame = FrameStyle::LabelBox;
  gui.create(label);
  SliderDesc slider;
  slider.name = w + "_slider";
  slider.scale = scale;
  slider.theme = s.theme;
  slider.parent = s.window;
  slider.place = cell(8, 90, 160);
  slider.min = 0;
  slider.max = 100;
  slider.step = 1;
  slider.tickEvery = 5;
  slider.value = s.sliderValue;
  slider.bubbleFormat = "volume: {}%";
  gui.create(slider);
  DragButtonDesc drag;
  drag.name = w + "_drag";
  drag.scale = scale;
  drag.theme = s.theme;
  drag.parent = s.window;
  drag.place = cell(174, 90, 118);
  drag.value = s.dragValue;
  drag.bubbleFormat = "{} seconds";
  gui.create(drag);
}

}  // namespace

std::unique_ptr<engine::Group> buildGallery(engine::Engine& engine, Gui& gui, double scale) {
  auto group = std::make_unique<engine::Group>();
  auto background = engine.assets.newImage("background.png", engine::Stage::kContentWidth,
                                           engine::Stage::kContentHeight);
  background->setAnchor(0, 0);
  group->insert(std::move(background));

  const Sample samples[] = {
      {"gallery_theme_1", "theme_1", "Settings", 11, "Multiply", 16, 44, true, false, "Off", 30, 5},
      {"gallery_theme_2", "theme_2", "New Game?    Level 7", 0, "Next", 6, 41, true, true, "IQ 42", 70, 10},
      {"gallery_theme_3", "theme_3", "Levels", 40, "Level 1", 15, 20, false, true, "7", 100, 15},
  };
  // A step of 144 leaves 4 units between windows 140 high: the tops fall at 2, 146 and 290. The
  // count must match the number of samples.
  for (int i = 0; i < 3; ++i) buildSample(gui, samples[i], 2 + i * 144, scale);

  // The bottom bar: square buttons in a row and a small label at the right end.
  WindowDesc bar;
  bar.name = "gallery_bar";
  bar.scale = scale;
  bar.theme = "theme_3";
  // Together with anchorY 1, a vertical position of 100 percent pins the bar's lower edge to the
  // bottom whatever the height.
  bar.place = Place::at(Length::units(0), Length::percent(100), Length::percent(100), Length::units(48));
  bar.place.anchorY = 1;
  bar.layout = WindowLayout::Row;
  bar.shadow = false;
  gui.create(bar);
  LabelDesc score;
  score.name = "gallery_score";
  score.theme = "theme_2";
  score.scale = 0.75 * scale;
  score.parent = "gallery_bar";
  // With anchorX 1 the 312 marks the label's right edge, not its left.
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
  for (const auto& sq : squares) {
    // The empty Place leaves the positions to the bar's row layout, so the order of the array is
    // the order on screen.
    ButtonDesc d = button(sq.name, "gallery_bar", "theme_3", "", sq.icon, Place{}, scale);
    d.square = true;
    gui.create(d);
  }
  // Layout waits until every child has been created, so the row is arranged with all its buttons
  // present.
  for (const char* w : kWindows) gui.layout(w);
  return group;
}

// Names only the windows and relies on the Gui to take their controls along. The exists test lets
// it run twice, or when the gallery was never built.
void destroyGallery(Gui& gui) {
  for (const char* w : kWindows)
    if (gui.exists(w)) gui.destroy(w);
}

}  // namespace zorbel::shell

// A headless engine with three small themes on disk, for the toolkit's tests.
#pragma once
// A headless engine with three small themes on disk, for the toolkit's tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/alerts.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"

namespace zorbel::engine::gui::testing {

// Gives the toolkit's tests a headless engine, a Gui and a temporary asset folder filled with stub
// theme files. The fixture's constructor writes the folder first, then starts the engine on it,
// loads three themes and empties the log and the sound record. Tests build widgets with the
// helpers, send touches through the engine's dispatcher and move the clock by hand, then read back
// the sounds and log lines. The image stubs hold just the start of a PNG, up to its width and
// height, and no pixels.
inline void writePngHeader(const std::filesystem::path& file, int w, int h) {
  std::ofstream out(file, std::ios::binary);
  const unsigned char sig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  out.write(reinterpret_cast<const char*>(sig), sizeof sig);
  // PNG stores numbers with the highest byte first, so a width of 512 is written as 0, 0, 2, 0.
  for (int v : {w, h}) {
    const unsigned char be[] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.write(reinterpret_cast<const char*>(be), 4);
  }
}

inline Theme testTheme(int n) {
  Theme t;
  t.name = "theme_" + std::to_string(n);
  // Relative to the asset root, and the same path that makeRoot() creates, so the two must change
  // together.
  t.folder = "themes/theme_" + std::to_string(n) + "/";
  t.captionFont = t.controlFont = "Harrowprint";
  return t;
}

class GuiTest : public ::testing::Test {
 protected:
  GuiTest() : root_(makeRoot()), engine_(options(root_)), gui_(engine_) {
    engine_.log.setSink({});
    // Themes 4 and 5 exist on disk but are not loaded, which leaves them for tests that load a
    // theme themselves.
    for (int n = 1; n <= 3; ++n) gui_.loadTheme(testTheme(n));
    // Drops what the setup logged and played, so a test that counts lines or sounds sees just its
    // own.
    engine_.log.drain();
    engine_.audio.drainPlayed();
  }
  ~GuiTest() override {
    // The error_code overload keeps a failed delete from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static std::filesystem::path makeRoot() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite and test names make the folder distinct, so different tests can run side by side
    // in separate processes. Leftovers of an earlier run are removed before it is filled.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("zorbel_gui_" + std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(root);
    for (int n = 1; n <= 5; ++n) {
      const auto dir = root / ("themes/theme_" + std::to_string(n));
      std::filesystem::create_directories(dir);
      for (const char* cue : {"snd_button.mp3", "snd_release.mp3", "snd_slidertick.mp3", "snd_type.mp3",
                              "snd_switch.mp3"})
        std::ofstream(dir / cue) << "cue";
      writePngHeader(dir / "gfx_widgets.png", 512, 512);
      writePngHeader(dir / "gfx_icons.png", 256, 256);
    }
    return root;
  }
  static EngineOptions options(const std::filesystem::path& root) {
    EngineOptions o;
    o.headless = true;
    o.assetRoot = root;
    return o;
  }

  // Touch phases at content points.
  void began(double x, double y) { engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Began, x, y, 0}); }
  void moved(double x, double y) { engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Moved, x, y, 0}); }
  void ended(double x, double y) { engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Ended, x, y, 0}); }
  void cancelled(double x, double y) {
    engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Cancelled, x, y, 0});
  }
  void tap(const std::string& name) {
    auto c = gui_.centre(name);
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(c.has_value()) << name;
    began(c->x, c->y);
    ended(c->x, c->y);
  }
  // Moves the clock on by ms, in frames.
  void wait(double ms) { engine_.advanceTo(engine_.clock.now() + msToUs(ms)); }

  // A window at a fixed place, 200 x 300, top-left (60, 90).
  void makeWindow(const std::string& name, const std::string& theme = "theme_3", DragAxes drag = DragAxes::None,
                  Handler onClose = {}) {
    WindowDesc d;
    d.name = name;
    d.theme = theme;
    d.place = Place::at(Length::units(60), Length::units(90), Length::units(200), Length::units(300));
    d.caption = name;
    d.drag = drag;
    // Must read onClose before the next line moves it away. Without a handler the window gets no
    // close button.
    d.closeButton = static_cast<bool>(onClose);
    d.onClose = std::move(onClose);
    d.pressCue = 1;
    d.releaseCue = 3;
    ASSERT_TRUE(gui_.create(d));
  }
  // A stacked button in a window, press cue 1, release cue 3.
  ButtonDesc button(const std::string& name, const std::string& parent, const std::string& theme = "theme_3") {
    ButtonDesc d;
    d.name = name;
    d.theme = theme;
    d.parent = parent;
    d.place = Place::stacked();
    d.caption = name;
    d.pressCue = 1;
    d.releaseCue = 3;
    return d;
  }

  // Reading also empties the record, so a bare call to sounds() or lines() serves to discard what
  // came before.
  std::vector<std::string> sounds() { return engine_.audio.drainPlayed(); }
  std::vector<std::string> lines() { return engine_.log.drain(); }

  // The order of these three matters: members are built as declared, the engine needs the filled
  // folder and the Gui needs the engine.
  std::filesystem::path root_;
  Engine engine_;
  Gui gui_;
};

}  // namespace zorbel::engine::gui::testing

// The window loop one turn at a time, as the desktop's loop and a page's frames both run it.
#include <optional>
#include <string>
#include <vector>

#include "engine/sdl/sdl_window_fixture.hpp"

namespace zorbel::engine {
namespace {

using WindowTurn = SdlWindowTest;

InputEvent keyPress(const std::string& key) {
  InputEvent ev;
  ev.kind = InputEvent::Kind::Key;
  ev.key = key;
  return ev;
}

TEST_F(WindowTurn, TheInputOfATurnComesBeforeItsFrame) {
  start(640, 960);
  std::vector<std::string> order;
  engine->keys.bind("F5", [&] { order.push_back("key"); });
  engine->frames.add([&](double) { order.push_back("frame"); });
  const auto wait = engine->windowTurn({keyPress("F5")});
  ASSERT_TRUE(wait.has_value());
  EXPECT_EQ(order, (std::vector<std::string>{"key", "frame"}));
}

TEST_F(WindowTurn, AQuitInTheInputEndsTheTurnBeforeItsFrame) {
  start(640, 960);
  int frames = 0;
  engine->frames.add([&](double) { ++frames; });
  EXPECT_FALSE(engine->windowTurn({InputEvent{InputEvent::Kind::Quit}}).has_value());
  EXPECT_EQ(frames, 0);
}

// What a turn asks to wait: a frame while something moves; else until the next timer is due.
TEST_F(WindowTurn, AStillScreenWaitsForItsNextTimerAndAMovingOneForTheNextFrame) {
  start(640, 960);
  engine->timers.after(300, [] {});
  const auto still = engine->windowTurn({});
  ASSERT_TRUE(still.has_value());
  EXPECT_GT(*still, Engine::kFrameMs);
  EXPECT_LE(*still, 300);
  engine->frames.add([](double) {});
  const auto moving = engine->windowTurn({});
  ASSERT_TRUE(moving.has_value());
  EXPECT_LE(*moving, Engine::kFrameMs);
}

// Ctrl+Q ends a desktop run, as closing the window does.
TEST_F(WindowTurn, CtrlQEndsADesktopRun) {
  start(640, 960);
  ASSERT_TRUE(engine->backend()->mayQuit());
  EXPECT_FALSE(engine->windowTurn({keyPress("Ctrl+Q")}).has_value());
}

}  // namespace
}  // namespace zorbel::engine

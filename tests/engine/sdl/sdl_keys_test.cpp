// Real SDL key, controller and window events through the window backend, and the letterbox.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/engine.hpp"
#include "sdl_window_fixture.hpp"

namespace zorbel::engine {
namespace {

// The modifiers travel in the event itself, so no real key has to be held: KMOD_LCTRL with SDLK_q
// is expected as "Ctrl+Q". The scancode is looked up from the key code through the current layout,
// so the two belong together.
SDL_Event keyEvent(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool down = true, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  return e;
}
// The event is built by hand and its controller id stays 0, so the test opens no controller.
SDL_Event padButton(Uint8 button, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = button;
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}
// Axis values run from -32768 to 32767, and on the vertical axis negative is up, which is why
// -32000 is expected as "dpad-up".
SDL_Event stick(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}
SDL_Event click(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// "key Ctrl+Q down", "pad a up", "window minimized", "began 160,240".
std::string describe(const InputEvent& ev) {
  std::ostringstream out;
  switch (ev.kind) {
    case InputEvent::Kind::Key: out << "key " << ev.key << (ev.down ? " down" : " up") << (ev.repeat ? " repeat" : ""); break;
    case InputEvent::Kind::Pad: out << "pad " << ev.key << (ev.down ? " down" : " up"); break;
    case InputEvent::Kind::Window: {
      // The names are picked by the number of the WindowChange value, so their order has to match
      // that enum. A new or moved value there needs the same change here.
      static const char* kNames[] = {"minimized", "restored", "focus-lost", "focus-gained", "resized"};
      out << "window " << kNames[static_cast<int>(ev.window)];
      if (ev.window == WindowChange::Resized) out << ' ' << ev.width << 'x' << ev.height;
      break;
    }
    case InputEvent::Kind::Touch: out << phaseName(ev.phase) << ' ' << ev.x << ',' << ev.y; break;
    case InputEvent::Kind::Quit: out << "quit"; break;
    // A redraw has no text, so it comes back as an empty string.
    case InputEvent::Kind::Redraw: break;
  }
  return out.str();
}

// No window is opened here: each test calls start with its own size, and has to do so before it
// translates events or uses the engine.
class SdlKeys : public SdlWindowTest {
 protected:
  std::vector<std::string> translate(const std::vector<SDL_Event>& events) {
    return SdlWindowTest::translate(events, describe);
  }
};

TEST_F(SdlKeys, KeysButtonsAndWindowChangesBecomeTheirEvents) {
  start(640, 960);
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> want;
  };
  // The stick reports a press at 20000 and nothing more at 30000, 12000 or 0, so one push gives
  // one "down" and no "up". The vertical axis then gives its own press, and the right stick gives
  // none. The guide button is dropped too.
  const Case cases[] = {
      {"keys by SDL's names, with their modifiers",
       {keyEvent(SDLK_RETURN), keyEvent(SDLK_RETURN, KMOD_NONE, false), keyEvent(SDLK_q, KMOD_LCTRL),
        keyEvent(SDLK_TAB, KMOD_RSHIFT), keyEvent(SDLK_F11), keyEvent(SDLK_UP, KMOD_NONE, true, true)},
       {"key Return down", "key Return up", "key Ctrl+Q down", "key Shift+Tab down", "key F11 down",
        "key Up down repeat"}},
      {"controller buttons; the others are not ours",
       {padButton(SDL_CONTROLLER_BUTTON_DPAD_UP), padButton(SDL_CONTROLLER_BUTTON_A),
        padButton(SDL_CONTROLLER_BUTTON_A, false), padButton(SDL_CONTROLLER_BUTTON_B),
        padButton(SDL_CONTROLLER_BUTTON_GUIDE)},
       {"pad dpad-up down", "pad a down", "pad a up", "pad b down"}},
      {"the left stick is a d-pad: one press per push, until it comes back",
       {stick(SDL_CONTROLLER_AXIS_LEFTX, 20000), stick(SDL_CONTROLLER_AXIS_LEFTX, 30000),
        stick(SDL_CONTROLLER_AXIS_LEFTX, 12000), stick(SDL_CONTROLLER_AXIS_LEFTX, 0),
        stick(SDL_CONTROLLER_AXIS_LEFTY, -32000), stick(SDL_CONTROLLER_AXIS_RIGHTX, 32000)},
       {"pad dpad-right down", "pad dpad-up down"}},
      {"the window going away and coming back",
       {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED),
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
        windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 960)},
       {"window minimized", "window restored", "window focus-lost", "window focus-gained",
        "window resized 1000x960"}},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.events), c.want) << c.what;
}

TEST_F(SdlKeys, AWiderWindowKeepsTheShapeAndItsBarsTakeNoTouches) {
  // 1000 x 960 shows the 640 x 960 screen between two bars of 180 points.
  start(1000, 960);
  // The content is 320 x 480, and the smaller of 1000/320 and 960/480 sets the scale, so it is 2.
  // That makes the picture 640 wide, and half of the 360 points left over is the 180 of each bar.
  const WindowInfo w = engine->backend()->window();
  EXPECT_EQ(w.content.x, 180);
  EXPECT_EQ(w.content.w, 640);
  EXPECT_EQ(w.content.h, 960);
  // Window x 100 is left of the content's edge at 180, so no touch begins and the release has
  // nothing to end.
  EXPECT_EQ(translate({click(100, 480, true), click(100, 480, false)}), std::vector<std::string>{})
      << "a click on a bar goes nowhere";
  // The bar is taken off before scaling: (500 - 180) / 2 is 160. The release gives (999 - 180) /
  // 2, or 409.5, which is past the content's width of 320 and is not clamped.
  EXPECT_EQ(translate({click(500, 480, true), click(999, 480, false)}),
            (std::vector<std::string>{"began 160,240", "ended 409.5,240"}))
      << "a press on the content keeps its touch into the bar";
}

// The window loop: while the window is away the game's clock stands still.
TEST_F(SdlKeys, AMinimisedWindowRunStopsTheClock) {
  start(640, 960);
  bool fired = false;
  // The timer runs on the engine's clock and not on real time, so whether it fires shows if that
  // clock moved.
  engine->timers.after(100, [&] { fired = true; });
  SDL_Event away = windowEvent(SDL_WINDOWEVENT_MINIMIZED);
  // The event is queued before runWindow because the test gets control back only when that call
  // returns.
  ASSERT_EQ(SDL_PushEvent(&away), 1);
  engine->runWindow(400);
  EXPECT_TRUE(engine->suspended());
  EXPECT_FALSE(fired) << "400 ms passed, minimised, so the 100 ms timer never fired";
  // The limit is 100 and not 0, since the clock may move a little before the loop takes the
  // minimise event. Below 100 the timer is still pending for the second run.
  EXPECT_LT(engine->clock.nowMs(), 100);
  SDL_Event back = windowEvent(SDL_WINDOWEVENT_RESTORED);
  ASSERT_EQ(SDL_PushEvent(&back), 1);
  // At most 100 ms of the timer is left, so 400 ms gives it ample time once the restore event has
  // started the clock again.
  engine->runWindow(400);
  EXPECT_FALSE(engine->suspended());
  EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace zorbel::engine

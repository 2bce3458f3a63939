// Real SDL mouse, finger and window events through the window backend, into the engine's touches.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "engine/engine.hpp"
#include "sdl_window_fixture.hpp"

namespace zorbel::engine {
namespace {

// A window 1.5 times the content size, so a window point is 1.5 content units.
constexpr int kWindowW = 480, kWindowH = 720;

// The zero-initialised event leaves fields not set here at 0. A "which" of 0 stands for an
// ordinary mouse, while SDL_TOUCH_MOUSEID marks the mouse events SDL makes up from fingers. The
// pressed state is derived from the type, so the two cannot disagree.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event down(int x, int y) { return mouseButton(SDL_MOUSEBUTTONDOWN, x, y); }
SDL_Event up(int x, int y) { return mouseButton(SDL_MOUSEBUTTONUP, x, y); }
// The mask of held buttons stays 0 even in the middle of a drag. The drag case still expects
// "moved" lines, so a press has to be remembered from its button event and not read from the
// motion.
SDL_Event motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
// A finger at a place given as fractions of the window, as SDL gives them.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  // The touch device is the same for all fingers, so only the finger id tells them apart. With
  // content of 320 x 480, the fractions 0.5 and 0.25 come out as 160,120.
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1;
  return e;
}
SDL_Event quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// "began 160,240 #0"; "quit" for a quit. Redraws are left out: the window system sends its own.
std::string describe(const InputEvent& ev) {
  // The window text does not say which change it was, because these cases only check where it
  // falls among the touches. What passes both tests is printed as a touch.
  if (ev.kind == InputEvent::Kind::Quit) return "quit";
  if (ev.kind == InputEvent::Kind::Window) return "window change";
  std::ostringstream out;
  out << phaseName(ev.phase) << ' ' << ev.x << ',' << ev.y << " #" << ev.id;
  return out.str();
}

class SdlEvents : public SdlWindowTest {
 protected:
  // The window opens in the constructor, so a test body can use the engine at once. GoogleTest
  // builds a new fixture for each test, and the cases inside one test share its window.
  SdlEvents() { start(kWindowW, kWindowH); }
  std::vector<std::string> translate(const std::vector<SDL_Event>& events) {
    // The qualified name is needed: this one-argument translate hides the inherited one that takes
    // a describer.
    return SdlWindowTest::translate(events, describe);
  }
};

TEST_F(SdlEvents, MouseAndFingersBecomeTouchesInContentUnits) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> want;
  };
  // Mouse places are divided by 1.5, so 240,360 becomes 160,240. The mouse has number 0 and
  // fingers take the lowest free number from 1: finger 77 gets #1 and 99 gets #2, then 77 lifts
  // and 55 takes #1 again. A focus loss cancels at the last motion, 120,150 or 80,100 in content,
  // and the later release gives nothing.
  const Case cases[] = {
      {"a click in the middle", {down(240, 360), up(240, 360)}, {"began 160,240 #0", "ended 160,240 #0"}},
      {"a drag from corner to corner",
       {down(0, 0), motion(48, 72), motion(480, 720), up(480, 720)},
       {"began 0,0 #0", "moved 32,48 #0", "moved 320,480 #0", "ended 320,480 #0"}},
      {"moving with no button down, the right button, a release without a press",
       {motion(30, 30), mouseButton(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_RIGHT),
        mouseButton(SDL_MOUSEBUTTONUP, 30, 30, SDL_BUTTON_RIGHT), up(30, 30)},
       {}},
      {"the mouse events SDL makes up from fingers",
       {mouseButton(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        motion(60, 60, SDL_TOUCH_MOUSEID), mouseButton(SDL_MOUSEBUTTONUP, 60, 60, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
       {}},
      {"losing the focus while pressed cancels where the mouse was",
       {down(96, 144), motion(120, 150), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), up(120, 150)},
       {"began 64,96 #0", "moved 80,100 #0", "cancelled 80,100 #0", "window change"}},
      {"two fingers, and a free number taken again",
       {finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 99, 0.25f, 0.75f),
        finger(SDL_FINGERMOTION, 77, 0.75f, 0.5f), finger(SDL_FINGERUP, 77, 0.75f, 0.5f),
        finger(SDL_FINGERDOWN, 55, 0, 0), finger(SDL_FINGERUP, 99, 1, 1), finger(SDL_FINGERUP, 55, 0, 0)},
       {"began 160,120 #1", "began 80,360 #2", "moved 240,240 #1", "ended 240,240 #1", "began 0,0 #1",
        "ended 320,480 #2", "ended 0,0 #1"}},
      {"a finger SDL never said came down",
       {finger(SDL_FINGERMOTION, 12, 0.5f, 0.5f), finger(SDL_FINGERUP, 12, 0.5f, 0.5f)},
       {}},
      {"the mouse and a finger at once",
       {down(240, 360), finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), up(0, 0), finger(SDL_FINGERUP, 5, 0.5f, 0.5f)},
       {"began 160,240 #0", "began 160,240 #1", "ended 0,0 #0", "ended 160,240 #1"}},
      {"quit, and closing the window", {quit(), windowEvent(SDL_WINDOWEVENT_CLOSE)}, {"quit", "quit"}},
  };
  // The cases run in order on one window, so each has to end with its touches lifted or cancelled,
  // or the next would start with one still held.
  for (const Case& c : cases) EXPECT_EQ(translate(c.events), c.want) << c.what;
}

TEST_F(SdlEvents, AClickReachesTheObjectUnderItWithTheStartOfItsTouch) {
  // A 40 x 40 target at content (200, 300); the click lands on window (330, 480), content (220, 320).
  auto& target = engine->stage.sceneLayer().insert(std::make_unique<Rect>(40, 40));
  // With the anchor at 0,0 the rect covers x 200 to 240 and y 300 to 340, which puts the click at
  // 220,320 in its middle.
  target.setAnchor(0, 0);
  target.setPosition(200, 300);
  std::vector<std::string> seen;
  target.setTouchHandler([&](DisplayObject&, const TouchEvent& ev) {
    std::ostringstream out;
    out << phaseName(ev.phase) << ' ' << ev.x << ',' << ev.y << " from " << ev.startX << ',' << ev.startY;
    seen.push_back(out.str());
    return true;
  });
  // The motion to 0,0 is far outside the rect but still reaches its handler, since the touch began
  // there. The second press at 30,30 is content 20,20, where there is no target.
  SDL_Event events[] = {down(330, 480), motion(0, 0), up(0, 0), down(30, 30), up(330, 480)};
  // SDL_PushEvent copies the event into the queue and returns 1 when it was added. Stopping here
  // keeps a failed push from looking like a lost touch.
  for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  std::vector<InputEvent> got;
  // The events are already queued, so the wait is 0. They are then dispatched by hand, in the
  // order they came, because this test does not run the window loop.
  engine->backend()->waitEvents(0, got);
  for (const InputEvent& ev : got) engine->dispatch(ev);
  // The press outside the target later ends on it: a touch that began on nothing goes to what lies under it.
  EXPECT_EQ(seen, (std::vector<std::string>{"began 220,320 from 220,320", "moved 0,0 from 220,320",
                                            "ended 0,0 from 220,320", "ended 220,320 from 220,320"}));
}

}  // namespace
}  // namespace zorbel::engine

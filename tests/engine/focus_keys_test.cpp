// Keys, the focus ring and the letterboxed window, without the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"
#include "engine/focus_ring.hpp"
#include "engine/keys.hpp"

namespace zorbel::engine {
namespace {

using Move = FocusRing::Move;

// The screen is scaled by the smaller of the two window-to-screen ratios, then centred with
// whole-pixel division. For the tablet row the ratios are 1024/768 and 768/1024, so 0.75 wins: 768
// becomes 576 wide, and the bars take (1024 - 576) / 2 = 224 each.
TEST(Letterbox, KeepsTheScreenShapeCentredInAnyWindow) {
  struct Case {
    int ww, wh, sw, sh;
    PixelRect want;
  };
  for (const Case& c : std::vector<Case>{
           {640, 960, 640, 960, {0, 0, 640, 960}},      // the screen's own size
           {1000, 960, 640, 960, {180, 0, 640, 960}},   // wider: bars left and right
           {640, 1200, 640, 960, {0, 120, 640, 960}},   // taller: bars above and below
           {320, 480, 640, 960, {0, 0, 320, 480}},      // smaller, same shape
           {1024, 768, 768, 1024, {224, 0, 576, 768}},  // a tablet screen on its side
           {641, 960, 640, 960, {0, 0, 640, 960}},      // one pixel wider: the height decides
           {0, 960, 640, 960, {0, 0, 0, 0}},            // no window
           {800, 600, 0, 0, {0, 0, 800, 600}},          // no screen size: fill
           {16384, 1, 640, 960, {8191, 0, 1, 1}},       // extreme shapes keep a pixel
       }) {
    // In the 641 row the spare pixel halves to 0, so the picture starts at the left edge. In the
    // 16384 x 1 row the width would round down to nothing, so it is held at 1 and x is (16384 - 1)
    // / 2 = 8191.
    const PixelRect r = letterbox(c.ww, c.wh, c.sw, c.sh);
    SCOPED_TRACE(std::to_string(c.ww) + "x" + std::to_string(c.wh));
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

// The normal form is lower case with ctrl before shift, whatever order the chord was written in,
// so two spellings of a chord compare equal as strings. A plus sign can be the key itself, which
// is why "Ctrl++" passes while "Ctrl+" has no key and is refused, as are unknown or empty
// modifiers, control characters and overlong names.
TEST(KeyChords, OneSpellingForEveryWayOfWritingAChord) {
  struct Case {
    const char* in;
    const char* want;  // nullptr: refused
  };
  for (const Case& c : std::vector<Case>{{"Ctrl+Q", "ctrl+q"},
                                         {"ctrl+q", "ctrl+q"},
                                         {"Control+Q", "ctrl+q"},
                                         {"Shift+Ctrl+M", "ctrl+shift+m"},
                                         {"Shift+Tab", "shift+tab"},
                                         {"Return", "return"},
                                         {"F11", "f11"},
                                         {"Keypad Enter", "keypad enter"},
                                         {"+", "+"},
                                         {"Ctrl++", "ctrl++"},
                                         {"", nullptr},
                                         {"Ctrl+", nullptr},
                                         {"Hyper+Q", nullptr},
                                         {"+Q", nullptr},
                                         {"Ctrl+\n", nullptr},
                                         {"AVeryLongKeyNameThatNoKeyboardHas", nullptr}}) {
    auto got = Keys::normalise(c.in);
    if (c.want == nullptr) {
      EXPECT_FALSE(got) << c.in;
    } else {
      // The fatal check comes first because reading an empty optional on the next line would be
      // undefined.
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(*got, c.want) << c.in;
    }
  }
  // Controller names are matched in either case, but the answer has the capitalised spelling of a
  // key event. A button without a key gives an empty result.
  EXPECT_EQ(Keys::padKey("dpad-up"), "Up");
  EXPECT_EQ(Keys::padKey("A"), "Return");
  EXPECT_EQ(Keys::padKey("b"), "Escape");
  EXPECT_FALSE(Keys::padKey("x"));
}

// A 3 x 3 grid of targets 50 apart, named by row and column: "r0c0" .. "r2c2".
std::vector<FocusTarget> grid() {
  // Targets are appended row by row, so index order is also reading order. Each is 40 wide on a
  // step of 50, which leaves gaps of 10: r1c2 sits at x 100, y 50.
  std::vector<FocusTarget> all;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      // Appended, not "r" + to_string(): GCC 12 at -O3 warns falsely on the inlined insert (-Wrestrict).
      all.push_back({std::string("r").append(std::to_string(r)).append("c").append(std::to_string(c)), 50.0 * c,
                     50.0 * r, 40, 40});
  return all;
}

std::string after(const std::vector<FocusTarget>& all, const std::string& from, Move m) {
  // The index stays empty when no target has the given name, so passing "" stands for a ring that
  // is nowhere yet.
  std::optional<std::size_t> i;
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k].name == from) i = k;
  // The result is an index into the same list, so it is turned back into a name before the list
  // can change.
  auto to = nextFocus(all, i, m);
  return to ? all[*to].name : "(none)";
}

// Arrows stop at the edge of the grid, while Next and Previous wrap. With nothing focused,
// Previous enters at the last target and the other moves tried here enter at the first.
TEST(FocusMoves, ArrowsGoToTheNearestAheadAndTabGoesRound) {
  const auto all = grid();
  struct Case {
    const char* from;
    Move move;
    const char* want;
  };
  for (const Case& c : std::vector<Case>{{"r1c1", Move::Up, "r0c1"},
                                         {"r1c1", Move::Down, "r2c1"},
                                         {"r1c1", Move::Left, "r1c0"},
                                         {"r1c1", Move::Right, "r1c2"},
                                         {"r0c0", Move::Up, "r0c0"},     // nothing above: stays
                                         {"r2c2", Move::Right, "r2c2"},  // nothing beyond: stays
                                         {"r0c2", Move::Next, "r1c0"},   // reading order
                                         {"r2c2", Move::Next, "r0c0"},   // and round again
                                         {"r0c0", Move::Previous, "r2c2"},
                                         {"", Move::Next, "r0c0"},  // nothing focused yet
                                         {"", Move::Previous, "r2c2"},
                                         {"", Move::Down, "r0c0"}}) {
    EXPECT_EQ(after(all, c.from, c.move), c.want) << c.from << " " << static_cast<int>(c.move);
  }
  // With no targets there is no valid index to return, so the move must give an empty result even
  // for Next, which otherwise wraps.
  EXPECT_EQ(after({}, "", Move::Next), "(none)");
}

// Three 40 x 40 controls stand in a row at x 10, 70 and 130, and a focus source offers them to the
// ring. Keys go in through the engine's dispatch, and a press comes back through the control's
// touch handler into a list of indices, so the tests cover the whole path from key to tap.
class FocusRingTest : public ::testing::Test {
 protected:
  FocusRingTest() {
    EngineOptions o;
    engine = std::make_unique<Engine>(o);
    for (int i = 0; i < 3; ++i) {
      Rect& r = engine->stage.guiLayer().insert(std::make_unique<Rect>(40, 40));
      r.setAnchor(0, 0);
      r.setPosition(10 + 60.0 * i, 100);
      r.setName("b" + std::to_string(i));
      // The handler takes every phase but records only the end, so one complete tap adds one
      // entry.
      r.setTouchHandler([this, i](DisplayObject&, const TouchEvent& ev) {
        if (ev.phase == TouchPhase::Ended) pressed.push_back(i);
        return true;
      });
      // The layer owns the rectangles; these plain pointers are good only while the engine and its
      // stage live.
      buttons.push_back(&r);
    }
    // The source is tied to the owner token and reads names and positions when it is called, so a
    // control that moves is offered at its new place.
    engine->focus.addSource(owner, [this](std::vector<FocusTarget>& out) {
      for (Rect* b : buttons) out.push_back({b->name(), b->x(), b->y(), 40, 40, b});
    });
  }
  std::string focus() {
    auto t = engine->focus.current();
    return t ? t->name : "(none)";
  }
  void key(const std::string& chord) {
    InputEvent ev(InputEvent::Kind::Key);
    ev.key = chord;
    engine->dispatch(ev);
  }

  // Declared first, so it is destroyed last: the owner token and the button list go while the
  // engine still exists.
  std::unique_ptr<Engine> engine;
  // Only the lifetime of this pointer matters, not the number in it. Its initialiser runs before
  // the constructor body, which needs it for the source.
  std::shared_ptr<int> owner = std::make_shared<int>(0);
  std::vector<Rect*> buttons;
  std::vector<int> pressed;
};

TEST_F(FocusRingTest, ReturnPressesTheFocusedControlWithATap) {
  key("Return");  // the first key only shows where the focus is
  EXPECT_TRUE(pressed.empty());
  EXPECT_EQ(focus(), "b0");
  key("Right");
  key("Right");
  key("Return");
  EXPECT_EQ(pressed, std::vector<int>{2});
  key("Space");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(pressed, (std::vector<int>{2, 2}));
}

TEST_F(FocusRingTest, ACoveredControlIsOutOfReach) {
  // Something that takes touches in front of b1 hides it from the keys, as from a finger.
  Rect& cover = engine->stage.alertLayer().insert(std::make_unique<Rect>(60, 60));
  cover.setAnchor(0, 0);
  // The cover spans x 60 to 120 and y 90 to 150. That hides all of b1, at 70 to 110, and touches
  // neither b0, which ends at 50, nor b2, which starts at 130.
  cover.setPosition(60, 90);
  cover.setTouchHandler([](DisplayObject&, const TouchEvent&) { return true; });
  std::vector<std::string> names;
  for (const auto& t : engine->focus.targets()) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"b0", "b2"}));
  // The first Tab only shows the ring on b0; the second must step over b1.
  key("Tab");
  key("Tab");
  EXPECT_EQ(focus(), "b2");
}

TEST_F(FocusRingTest, ATouchHidesTheRingAndTheNextKeyShowsItWhereItWas) {
  key("Tab");
  key("Tab");
  ASSERT_EQ(focus(), "b1");
  // The point lies outside all three buttons, so the touch hides the ring without pressing
  // anything, and the later press list holds the key's tap alone.
  engine->dispatch(InputEvent(InputEvent::Kind::Touch, TouchPhase::Began, 300, 400));
  engine->dispatch(InputEvent(InputEvent::Kind::Touch, TouchPhase::Ended, 300, 400));
  EXPECT_FALSE(engine->focus.shown());
  key("Tab");
  EXPECT_TRUE(engine->focus.shown());
  EXPECT_EQ(focus(), "b1") << "the key after a touch shows the ring without moving it";
  key("Return");
  EXPECT_EQ(pressed, std::vector<int>{1});
  EXPECT_TRUE(engine->focus.shown()) << "a key's own tap does not hide the ring";
}

TEST_F(FocusRingTest, ASourceEndsWithItsOwnerAndEscapeWithoutAPlaceDoesNothing) {
  // This drops the only strong reference the fixture holds, and the source goes with it although
  // nothing removed it by name.
  owner.reset();
  EXPECT_TRUE(engine->focus.targets().empty());
  key("Tab");
  EXPECT_EQ(focus(), "(none)");
  key("Escape");
  key("Return");
  EXPECT_TRUE(pressed.empty());
}

TEST_F(FocusRingTest, BoundChordsRunAndAHeldReturnPressesOnce) {
  int muted = 0;
  // Binding reports whether the chord could be read. The bound and the sent spelling differ in
  // case, so they meet only through the normal form.
  ASSERT_TRUE(engine->keys.bind("Ctrl+M", [&] { ++muted; }));
  EXPECT_FALSE(engine->keys.bind("Hyper+M", [] {}));
  key("ctrl+m");
  EXPECT_EQ(muted, 1);
  key("Tab");
  InputEvent held(InputEvent::Kind::Key);
  held.key = "Return";
  // The ring already shows on b0, so a fresh Return would press it; only the repeat mark holds it
  // back.
  held.repeat = true;
  engine->dispatch(held);
  EXPECT_TRUE(pressed.empty());
  held.key = "Right";
  engine->dispatch(held);
  EXPECT_EQ(focus(), "b1") << "held arrows keep moving";
  // The test binds nothing to this chord, yet it asks the engine to quit.
  key("Ctrl+Q");
  EXPECT_TRUE(engine->quitRequested());
}

TEST_F(FocusRingTest, ControllerButtonsAreTheirKeys) {
  InputEvent pad(InputEvent::Kind::Pad);
  pad.key = "dpad-right";
  engine->dispatch(pad);  // shows the ring on b0
  engine->dispatch(pad);
  pad.key = "a";
  engine->dispatch(pad);
  EXPECT_EQ(pressed, std::vector<int>{1});
  // The event still names the same button, so the down flag alone tells a release from a press.
  pad.down = false;
  engine->dispatch(pad);
  EXPECT_EQ(pressed, std::vector<int>{1}) << "a release presses nothing";
}

TEST_F(FocusRingTest, SuspendedTheClockDoesNotMove) {
  int fired = 0;
  engine->timers.after(1000, [&] { ++fired; });
  InputEvent w(InputEvent::Kind::Window);
  w.window = WindowChange::Minimized;
  engine->dispatch(w);
  EXPECT_TRUE(engine->suspended());
  // Time asked for while minimised is dropped, not saved up. The clock stays at 0, so after the
  // restore the absolute target of 1000 ms is still ahead and reaches the timer exactly.
  engine->advanceTo(msToUs(5000));
  EXPECT_EQ(engine->clock.nowMs(), 0);
  EXPECT_EQ(fired, 0);
  w.window = WindowChange::Restored;
  engine->dispatch(w);
  engine->advanceTo(msToUs(1000));
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace zorbel::engine

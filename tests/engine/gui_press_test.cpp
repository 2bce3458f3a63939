// The one press behaviour every control shares, over sequences of touch phases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/press.hpp"

namespace zorbel::engine::gui {
namespace {

// Feeds scripted touch phases to a PressBehaviour and checks, after each one, the event it returns
// and whether it still holds a press. A Step is one touch with its expected outcome, and a
// Sequence strings steps together under one PressRule. The table test runs every sequence on a
// fresh object, so state carries over between the steps of a sequence but not between sequences. A
// second test follows heldInside(), which the table does not cover.
struct Step {
  TouchPhase phase;
  int finger;
  // Whether the touch lies over the control is decided by the caller and passed in; no coordinates
  // take part.
  bool inside;
  // Held is also the event for a move outside the control, since leaving it does not end the
  // press.
  PressEvent want;
  // What held() must say once the step is done; under the release-only rule it stays false
  // throughout.
  bool heldAfter;
  // Matters when a finger comes down: false refuses the press, and also drops one that the same
  // finger already holds.
  bool canPress = true;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  // Left out, this is a default PressRule, under which only the finger that pressed can move, lift
  // or cancel the press.
  PressRule rule{};
};

// Board spaces and adverts; alerts and the window's close button and drag.
constexpr PressRule kReleaseOnly{.releaseOnly = true};
// The press is not tied to one finger: after 1 and then 2 come down, a lift by 1 ends it, and the
// later lift by 2 returns None.
constexpr PressRule kAnyFinger{.anyFinger = true};

constexpr TouchPhase B = TouchPhase::Began, M = TouchPhase::Moved, E = TouchPhase::Ended,
                     C = TouchPhase::Cancelled;
constexpr bool in = true, out = false;
using P = PressEvent;

// Turns an event into a word so that a failed comparison prints readably. The value indexes the
// array, so the words must stay in the order in which PressEvent declares its values, and a new
// value needs a word here.
std::string name(PressEvent e) {
  static const char* const names[] = {"none", "pressed", "held", "releasedInside", "releasedOutside", "cancelled"};
  return names[static_cast<int>(e)];
}

TEST(PressBehaviour, FollowsTheFingerThatPressed) {
  // Each step reads as phase, finger, inside, expected event, held afterwards and, where it is
  // false, canPress. In "a second finger while one is down", finger 1 holds the press, so the
  // begin, move and lift of finger 2 all return None while held() stays true; only the lift of
  // finger 1 gives ReleasedInside.
  const std::vector<Sequence> sequences = {
      {"press inside, release inside", {{B, 0, in, P::Pressed, true}, {E, 0, in, P::ReleasedInside, false}}},
      {"move out, release outside",
       {{B, 0, in, P::Pressed, true}, {M, 0, out, P::Held, true}, {E, 0, out, P::ReleasedOutside, false}}},
      {"move out and back, release inside",
       {{B, 0, in, P::Pressed, true}, {M, 0, out, P::Held, true}, {M, 0, in, P::Held, true},
        {E, 0, in, P::ReleasedInside, false}}},
      {"cancel", {{B, 3, in, P::Pressed, true}, {M, 3, in, P::Held, true}, {C, 3, in, P::Cancelled, false}}},
      {"a second finger while one is down",
       {{B, 1, in, P::Pressed, true}, {B, 2, in, P::None, true}, {M, 2, out, P::None, true},
        {E, 2, out, P::None, true}, {M, 1, in, P::Held, true}, {E, 1, in, P::ReleasedInside, false}}},
      {"the second finger is still down when the first lifts",
       {{B, 1, in, P::Pressed, true}, {B, 2, in, P::None, true}, {E, 1, out, P::ReleasedOutside, false},
        {E, 2, in, P::None, false}}},
      {"release without a press", {{M, 0, in, P::None, false}, {E, 0, in, P::None, false}, {C, 0, in, P::None, false}}},
      {"no press while the control takes none",
       {{B, 0, in, P::None, false, false}, {E, 0, in, P::None, false}, {B, 0, in, P::Pressed, true}}},
      {"the holding finger beginning again presses afresh",
       {{B, 0, in, P::Pressed, true}, {B, 0, in, P::Pressed, true}, {E, 0, in, P::ReleasedInside, false}}},
      {"the holding finger beginning again when no press is taken lets go",
       {{B, 0, in, P::Pressed, true}, {B, 0, in, P::None, false, false}, {E, 0, in, P::None, false}}},
      {"a new press after a release", {{B, 0, in, P::Pressed, true}, {E, 0, in, P::ReleasedInside, false},
                                       {B, 1, in, P::Pressed, true}, {C, 1, out, P::Cancelled, false}}},
      // Board spaces and adverts: a lift over it acts, pressed there or not; nothing is held.
      {"release only: a finger slid on lifts", {{M, 0, in, P::None, false}, {E, 0, in, P::ReleasedInside, false}},
       kReleaseOnly},
      {"release only: a press counts nothing, a lift elsewhere nothing",
       {{B, 0, in, P::None, false}, {M, 0, out, P::None, false}, {E, 0, out, P::None, false},
        {C, 0, in, P::None, false}},
       kReleaseOnly},
      {"release only: any finger's lift", {{B, 1, in, P::None, false}, {E, 2, in, P::ReleasedInside, false}},
       kReleaseOnly},
      // Alerts and windows: the latest finger down holds it, and any finger moves or lifts it.
      {"any finger: a second finger takes the press over",
       {{B, 1, in, P::Pressed, true}, {B, 2, out, P::Pressed, true}, {M, 1, in, P::Held, true},
        {E, 1, in, P::ReleasedInside, false}, {E, 2, in, P::None, false}},
       kAnyFinger},
      {"any finger: a second finger coming down off it lets go",
       {{B, 1, in, P::Pressed, true}, {B, 2, out, P::None, false, false}, {E, 1, in, P::None, false}},
       kAnyFinger},
      {"any finger: another finger's cancel ends it",
       {{B, 1, in, P::Pressed, true}, {C, 4, out, P::Cancelled, false}}, kAnyFinger},
      {"any finger: a lift outside", {{B, 1, in, P::Pressed, true}, {E, 3, out, P::ReleasedOutside, false}},
       kAnyFinger},
  };
  for (const Sequence& seq : sequences) {
    // A new object for each sequence, because a press left held by one would change the first
    // result of the next.
    PressBehaviour press(seq.rule);
    for (std::size_t i = 0; i < seq.steps.size(); ++i) {
      const Step& s = seq.steps[i];
      TouchEvent ev;
      ev.phase = s.phase;
      ev.id = s.finger;
      const PressEvent got = press.feed(ev, s.inside, s.canPress);
      // A mismatch does not stop the sequence, so later steps may fail merely as a consequence;
      // look at the first step reported, counted from 1.
      EXPECT_EQ(name(got), name(s.want)) << seq.name << ", step " << i + 1;
      EXPECT_EQ(press.held(), s.heldAfter) << seq.name << ", step " << i + 1;
    }
  }
}

TEST(PressBehaviour, KnowsWhetherTheHoldingFingerIsOverTheControl) {
  PressBehaviour press;
  // The phase is left at its default, which has to be Began for the first feed() to press.
  TouchEvent ev;
  ev.id = 1;
  EXPECT_FALSE(press.heldInside());
  press.feed(ev, in, true);
  EXPECT_TRUE(press.heldInside());
  ev.phase = M;
  press.feed(ev, out, true);
  // The press is still held here, but its finger has moved off, so heldInside() differs from
  // held().
  EXPECT_FALSE(press.heldInside());
  ev.id = 2;  // another finger over it changes nothing
  press.feed(ev, in, true);
  EXPECT_FALSE(press.heldInside());
  ev.id = 1;
  // Finger 1 was never lifted, so moving back over the control is enough, without a new press.
  press.feed(ev, in, true);
  EXPECT_TRUE(press.heldInside());
  ev.phase = E;
  press.feed(ev, in, true);
  // The finger was over the control when it lifted, but with no press held the answer is false.
  EXPECT_FALSE(press.heldInside());
}

}  // namespace
}  // namespace zorbel::engine::gui

// The ring and the windows in front: which window holds it, where it goes as they open and
// close, and what the first key does.
#include <memory>
#include <string>
#include <vector>

#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/focus_ring.hpp"
#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two buttons on the screen; a dialog that holds the keys, opened by "Open"; a bottom bar in
// front of the dialog that does not hold them; alerts above everything.
class FocusFronts : public GuiTest {
 protected:
  FocusFronts() : alerts_(engine_, "Harrowprint") {
    for (const char* name : {"Open", "Other"}) {
      ButtonDesc d = button(name, "");
      d.place = Place::at(Length::units(std::string(name) == "Open" ? 20 : 180), Length::units(20),
                          Length::units(120), Length::units(40));
      d.onRelease = [this](Widget& w) {
        pressed_.push_back(w.name());
        if (w.name() != "Open") return;
        // A press raises its control; the dialog comes in front of it, the bar in front of both.
        gui_.show("Dialog");
        gui_.toFront("Dialog");
        gui_.toFront("Bar");
      };
      gui_.create(d);
    }
    WindowDesc dialog;
    dialog.name = "Dialog";
    dialog.theme = "theme_3";
    dialog.place = Place::at(Length::units(40), Length::units(100), Length::units(240), Length::units(200));
    dialog.caption = "Dialog";
    dialog.closeButton = true;
    dialog.onClose = [this](Widget&) { gui_.hide("Dialog"); };
    dialog.holdsFocus = true;
    dialog.visible = false;
    gui_.create(dialog);
    for (const char* name : {"Yes", "No"}) {
      ButtonDesc d = button(name, "Dialog");
      d.onRelease = [this](Widget& w) {
        pressed_.push_back(w.name());
        if (w.name() == "No") gui_.hide("Dialog");
      };
      gui_.create(d);
    }
    gui_.layout("Dialog");
    WindowDesc bar;
    bar.name = "Bar";
    bar.theme = "theme_3";
    bar.place = Place::at(Length::units(0), Length::units(420), Length::units(320), Length::units(60));
    bar.layout = WindowLayout::Row;
    gui_.create(bar);
    ButtonDesc home = button("Home", "Bar");
    home.place = Place::at(Length::units(10), Length::units(10), Length::units(40), Length::units(40));
    home.onRelease = [this](Widget& w) { pressed_.push_back(w.name()); };
    gui_.create(home);
    engine_.keys.setEscape(life_, [this]() -> std::optional<Point> {
      if (auto c = alerts_.cancelCentre()) return Point{c->first, c->second};
      return gui_.frontCloseCentre();
    });
  }

  void key(const std::string& chord) {
    InputEvent ev(InputEvent::Kind::Key);
    ev.key = chord;
    engine_.dispatch(ev);
  }
  void pad(const std::string& button) {
    InputEvent ev(InputEvent::Kind::Pad);
    ev.key = button;
    engine_.dispatch(ev);
  }
  std::string focus() {
    auto t = engine_.focus.current();
    return t ? t->name : "(none)";
  }
  // Where Tab goes from here until it comes round again.
  std::vector<std::string> tabRound() {
    std::vector<std::string> seen{focus()};
    for (int i = 0; i < 12; ++i) {
      key("Tab");
      if (focus() == seen.front()) break;
      seen.push_back(focus());
    }
    return seen;
  }

  Alerts alerts_;
  std::vector<std::string> pressed_;
  std::vector<std::string> told_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

TEST_F(FocusFronts, AWindowOpenedByAKeyTakesTheRingAndGivesItBackWhenItCloses) {
  key("Tab");
  key("Tab");
  key("Shift+Tab");
  ASSERT_EQ(focus(), "Open");
  EXPECT_THAT(tabRound(), ElementsAre("Open", "Other", "Home"));
  key("Return");
  EXPECT_THAT(pressed_, ElementsAre("Open"));
  EXPECT_EQ(focus(), "Yes") << "the dialog's first control";
  EXPECT_TRUE(engine_.focus.shown()) << "the key that opened it sees where the ring went";
  // Open and Other lie behind the dialog, though no part of it covers them; the bar stands in front.
  EXPECT_THAT(tabRound(), ElementsAre("Yes", "No", "Home"));
  key("Down");
  ASSERT_EQ(focus(), "No");
  key("Return");
  EXPECT_THAT(pressed_, ElementsAre("Open", "No"));
  EXPECT_EQ(focus(), "Open") << "back to what opened it";
  // Opened again and closed by Escape, its close button: the same way back.
  key("Return");
  ASSERT_EQ(focus(), "Yes");
  key("Escape");
  EXPECT_FALSE(gui_.find("Dialog")->visible());
  EXPECT_EQ(focus(), "Open");
}

TEST_F(FocusFronts, AWindowThatOpensByItselfHidesTheRingUntilTheNextKey) {
  key("Tab");
  key("Tab");
  ASSERT_EQ(focus(), "Other");
  gui_.show("Dialog");  // as a timer would
  gui_.toFront("Dialog");
  gui_.toFront("Bar");
  wait(20);
  EXPECT_EQ(focus(), "Yes");
  EXPECT_FALSE(engine_.focus.shown());
  key("Return");
  EXPECT_THAT(pressed_, IsEmpty()) << "the player had not seen the ring move";
  EXPECT_TRUE(engine_.focus.shown());
  key("Return");
  EXPECT_THAT(pressed_, ElementsAre("Yes"));

  // A finger closes it: the focus goes back, the ring stays hidden.
  tap("Dialog.close");
  EXPECT_EQ(focus(), "Other");
  EXPECT_FALSE(engine_.focus.shown());
  // A window built again under the same name is a new one: its first control.
  tap("Open");
  key("Tab");
  key("Tab");
  ASSERT_EQ(focus(), "No");
  gui_.destroy("Dialog");
  WindowDesc again;
  again.name = "Dialog";
  again.theme = "theme_3";
  again.place = Place::at(Length::units(40), Length::units(100), Length::units(240), Length::units(200));
  again.holdsFocus = true;
  gui_.create(again);
  for (const char* name : {"First", "No"}) gui_.create(button(name, "Dialog"));
  gui_.layout("Dialog");
  wait(20);
  EXPECT_EQ(focus(), "First");
}

TEST_F(FocusFronts, TheFirstReturnPressesTheOnlyButtonOfAnAlert) {
  struct Case {
    std::vector<std::string> buttons;
    bool pad;
    int pressesToAnswer;
  };
  for (const Case& c : {Case{{"OK"}, false, 1}, Case{{"OK"}, true, 1}, Case{{"Rate it", "Later"}, false, 2},
                        Case{{"Rate it", "Later"}, true, 2}}) {
    SCOPED_TRACE(std::to_string(c.buttons.size()) + (c.pad ? " buttons, pad" : " buttons, keys"));
    told_.clear();
    alerts_.show("Note", "", c.buttons, [this](int n) { told_.push_back("button " + std::to_string(n)); });
    wait(20);
    EXPECT_EQ(focus(), "alert:1");
    int presses = 0;
    while (told_.empty() && presses < 3) {
      c.pad ? pad("a") : key("Return");
      ++presses;
    }
    EXPECT_EQ(presses, c.pressesToAnswer);
    EXPECT_THAT(told_, ElementsAre("button 1"));
    EXPECT_EQ(alerts_.openCount(), 0u);
  }
  // Without a front, even a lone control waits for the ring to be seen.
  gui_.hide("Open");
  gui_.hide("Other");
  began(160, 300);
  ended(160, 300);
  pressed_.clear();
  key("Return");
  EXPECT_THAT(pressed_, IsEmpty());
  EXPECT_EQ(focus(), "Home");
}

TEST_F(FocusFronts, AnAlertOverAWindowHoldsTheRingAndEscapePressesItsLastButton) {
  key("Tab");
  key("Return");
  key("Down");
  ASSERT_EQ(focus(), "No");
  alerts_.show("Sure?", "", {"Yes", "Later"}, [this](int n) { told_.push_back("button " + std::to_string(n)); });
  wait(20);
  EXPECT_EQ(focus(), "alert:1");
  key("Tab");
  EXPECT_THAT(tabRound(), ElementsAre("alert:1", "alert:2")) << "nothing under the alert";
  key("Escape");
  EXPECT_THAT(told_, ElementsAre("button 2"));
  EXPECT_EQ(focus(), "No") << "back to the window's control that had the ring";
  EXPECT_TRUE(engine_.focus.shown()) << "Escape closed it";
  // A window that does not hold the keys is no front: Escape closes the dialog behind it.
  makeWindow("Note", "theme_3", DragAxes::None, [this](Widget&) { gui_.hide("Note"); });
  gui_.setPlace("Note", Place::at(Length::units(200), Length::units(300), Length::units(100), Length::units(100)));
  EXPECT_EQ(focus(), "No");
  key("Escape");
  EXPECT_FALSE(gui_.find("Dialog")->visible());
  EXPECT_TRUE(gui_.find("Note")->visible());
}

TEST(DrawOrder, ALaterSiblingOrAChildIsDrawnAfter) {
  Group root;
  Group& back = root.insert(std::make_unique<Group>());
  Rect& inBack = back.insert(std::make_unique<Rect>(1, 1));
  Group& front = root.insert(std::make_unique<Group>());
  Rect& inFront = front.insert(std::make_unique<Rect>(1, 1));
  const auto alone = std::make_unique<Rect>(1, 1);
  struct Case {
    const DisplayObject* a;
    const DisplayObject* b;
    bool want;
  };
  for (const Case& c : {Case{&front, &back, true}, Case{&back, &front, false}, Case{&inFront, &inBack, true},
                        Case{&inBack, &inFront, false}, Case{&inBack, &back, true}, Case{&back, &inBack, false},
                        Case{&inBack, &front, false}, Case{&front, &inBack, true}, Case{&back, &back, false},
                        Case{alone.get(), &back, false}, Case{&back, alone.get(), false}}) {
    EXPECT_EQ(drawnAfter(*c.a, *c.b), c.want);
  }
}

}  // namespace
}  // namespace zorbel::engine::gui::testing

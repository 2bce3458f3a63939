// Tests of modal alerts: buttons, dismiss and touches.
#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens modal alerts and checks what they show, which presses they accept and what their listener
// is told. The listener that open() installs appends the title and the button number to told_, so
// the order of its entries shows which alert answered and when. Buttons are pressed directly
// through press() or by touches at the point buttonCentre() gives, and snapshot(), layout() and
// openCount() tell what is left open afterwards.
class GuiAlerts : public GuiTest {
 protected:
  GuiAlerts() : alerts_(engine_, "Harrowprint") {}
  void open(const std::string& title, std::vector<std::string> buttons) {
    // The title is captured by copy because the listener runs after open() has returned, when the
    // caller's string may be gone.
    alerts_.show(title, "Would you like to rate the game in the store?", std::move(buttons),
                 [this, title](int n) { told_.push_back(title + " " + std::to_string(n)); });
  }
  Alerts alerts_;
  std::vector<std::string> told_;
};

TEST_F(GuiAlerts, PressingButtonNTellsTheListenerN) {
  open("Rate", {"Rate it", "Remind me later", "No, thanks"});
  EXPECT_EQ(alerts_.snapshot().at(0).at("buttons").size(), 3u);
  // Button numbers start at 1, so with three buttons both 4 and 0 are refused, and a refused press
  // must leave the alert open for press(2) below.
  EXPECT_FALSE(alerts_.press(4));
  EXPECT_FALSE(alerts_.press(0));
  EXPECT_THAT(told_, IsEmpty());
  EXPECT_TRUE(alerts_.press(2));
  EXPECT_THAT(told_, ElementsAre("Rate 2"));
  EXPECT_EQ(alerts_.openCount(), 0u);
  EXPECT_EQ(engine_.stage.alertLayer().numChildren(), 0u);
  // With no alert open even a valid number finds nothing to press.
  EXPECT_FALSE(alerts_.press(1));
}

TEST_F(GuiAlerts, TitleAndMessageWrapBetweenWordsAndAWordTooLongForALineIsDrawnSmaller) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string title, message;
    Lines titleLines, messageLines;
    // False only when a word overflows at the smallest size; a word that was merely shrunk to fit
    // still counts as fitting.
    bool fits;
  } cases[] = {
      {"Game Network Offline", "Please check your internet connection.", {"Game Network Offline"},
       {"Please check your internet", "connection."}, true},
      {"The game network cannot be reached now", "", {"The game network", "cannot be reached now"}, {}, true},
      // One word a little wider than the box: on its own line, smaller.
      {"", "Go on: Spielnetzwerkverbindungsfehlermeldung", {}, {"Go on:", "Spielnetzwerkverbindungsfehlermeldung"}, true},
      // Too wide even at the smallest size: said so.
      {"", std::string(60, 'x'), {}, {std::string(60, 'x')}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " / " + c.message);
    alerts_.show(c.title, c.message, {"OK"}, {});
    const auto a = alerts_.layout().at(0);
    EXPECT_EQ(a.at("titleLines").get<Lines>(), c.titleLines);
    EXPECT_EQ(a.at("messageLines").get<Lines>(), c.messageLines);
    EXPECT_EQ(a.at("textFits").get<bool>(), c.fits);
    // Closing the alert here keeps the next case's alert at index 0 of layout().
    EXPECT_TRUE(alerts_.dismiss());
  }
  // A second line of title makes the box taller: its button sits lower.
  alerts_.show("Short", "", {"OK"}, {});
  // The position has to be read before dismiss(), since it belongs to the open alert.
  const double oneLine = alerts_.buttonCentre(1)->second;
  alerts_.dismiss();
  alerts_.show("The game network cannot be reached now", "", {"OK"}, {});
  EXPECT_GT(alerts_.buttonCentre(1)->second, oneLine);
}

TEST_F(GuiAlerts, DismissClosesWithoutCallingTheListener) {
  open("First", {"OK"});
  open("Second", {"OK"});
  // The alert opened last goes first, so "First" is the one that remains.
  EXPECT_TRUE(alerts_.dismiss());
  EXPECT_THAT(told_, IsEmpty());
  ASSERT_EQ(alerts_.openCount(), 1u);
  EXPECT_EQ(alerts_.snapshot().at(0).at("title"), "First");
  // The survivor must still have its own listener after the other alert was closed.
  alerts_.press(1);
  EXPECT_THAT(told_, ElementsAre("First 1"));
  EXPECT_FALSE(alerts_.dismiss());
}

TEST_F(GuiAlerts, AnAlertTakesEveryTouchAndItsButtonsAnswerToFingers) {
  ButtonDesc d;
  d.name = "Play";
  d.theme = "theme_3";
  int plays = 0;
  d.onRelease = [&](Widget&) { ++plays; };
  ASSERT_TRUE(gui_.create(d));
  // An empty button list is legal and yields a single "OK", numbered 1.
  alerts_.show("Game Network Offline", "", {}, [this](int n) {
    told_.push_back("offline " + std::to_string(n));
    // A listener may open the next alert.
    open("Rate", {"Yes", "No"});
  });
  EXPECT_EQ(alerts_.snapshot().at(0).at("buttons"), nlohmann::json::array({"OK"}));
  // The touch must neither reach the button underneath nor close the alert.
  tap("Play");
  EXPECT_EQ(plays, 0);
  EXPECT_THAT(told_, IsEmpty());
  auto ok = alerts_.buttonCentre(1);
  ASSERT_TRUE(ok);
  // Lifted off the button: nothing.
  began(ok->first, ok->second);
  ended(5, 5);
  EXPECT_THAT(told_, IsEmpty());
  began(ok->first, ok->second);
  ended(ok->first, ok->second);
  EXPECT_THAT(told_, ElementsAre("offline 1"));
  // One alert is left: the pressed one has closed, and the one its listener opened was not swept
  // away with it.
  ASSERT_EQ(alerts_.openCount(), 1u);
  EXPECT_EQ(alerts_.snapshot().at(0).at("title"), "Rate");
  alerts_.press(2);
  EXPECT_THAT(told_, ElementsAre("offline 1", "Rate 2"));
  // Once the last alert is gone, touches reach the widgets below again.
  tap("Play");
  EXPECT_EQ(plays, 1);
}

}  // namespace
}  // namespace zorbel::engine::gui::testing

// The board as the play screen builds it: ids, values, labels, centres, opacities, order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node_walk.hpp"
#include "play_world.hpp"

namespace zorbel::testing {
namespace {

// Composites counted afresh by trial division, so the board is checked against
// numbers it did not make itself.
std::vector<long long> firstComposites(std::size_t count) {
  // Counts up from 4, the smallest composite, giving 4, 6, 8, 9, 10, 12, 14 and so on; a count of
  // 0 gives an empty list.
  std::vector<long long> out;
  for (long long n = 4; out.size() < count; ++n) {
    bool composite = false;
    // Tries every divisor from 2 to n - 1, so a prime such as 5 or 7 runs out of divisors and is
    // left out.
    for (long long d = 2; d < n; ++d)
      if (n % d == 0) {
        composite = true;
        break;
      }
    if (composite) out.push_back(n);
  }
  return out;
}

// The first match in drawing order, or null when no node has the name. The scene keeps ownership,
// so the pointer is good only while the screen stands.
const engine::DisplayObject* named(const engine::Group& g, const std::string& name) {
  const auto all = nodesNamed(g, name);
  return all.empty() ? nullptr : all.front();
}

// One operation at one level, with the expected numbers written out by hand. Ids run on from level
// to level, 48 each, so level 2 starts at 49 and level 15 at 673.
struct BoardCase {
  const char* name;
  int operation;  // 1 Add .. 4 Division
  int level;
  int firstId;
  long long firstValue;      // top-left space, which has no label
  long long firstLabel;      // what the first labelled space (row 2, column 1) reads
  long long lastLabel;       // what the last space reads
};

class BoardTable : public ::testing::TestWithParam<BoardCase> {};

// Checks each space twice, in the state snapshot and as a node of the scene, so the two cannot
// drift apart unnoticed.
TEST_P(BoardTable, SpacesHaveTheirIdsValuesLabelsPlacesAndOpacities) {
  const BoardCase& c = GetParam();
  PlayWorld w;
  w.enter(c.operation, c.level);
  const json game = w.state()["game"];
  ASSERT_TRUE(game.is_object());
  EXPECT_EQ(game["levelStepper"], c.firstId);
  EXPECT_EQ(game["lastSpaceSelected"], c.firstId);
  const auto& spaces = game["spaces"];
  // Must hold before the loop, which indexes all 48 entries.
  ASSERT_EQ(spaces.size(), 48u);

  // Operations 3 and 4 put composites on the board; for 1 and 2 a space's value is its id.
  const bool composites = c.operation >= 3;
  // The last id of a level is 48 times the level, so the list reaches exactly that far: 96
  // composites for level 2.
  const auto list = firstComposites(static_cast<std::size_t>(48 * c.level));
  // One opacity per row, top to bottom; the first two rows are both fully opaque.
  static const double kOpacity[] = {1, 1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
  const engine::Group& group = *w.engine.scenes.currentGroup();
  for (int o = 0; o < 48; ++o) {
    const json& sp = spaces[static_cast<std::size_t>(o)];
    const int id = c.firstId + o;
    // Offsets fill the board row by row, six to a row: offset 6 is row 2, column 1, and offset 47
    // is row 8, column 6.
    const int row = o / 6 + 1, column = o % 6 + 1;
    // The id is the composite's place counted from 1: id 49 takes list[48], which is 69.
    const long long value = composites ? list[static_cast<std::size_t>(id - 1)] : id;
    SCOPED_TRACE("space " + std::to_string(id));
    EXPECT_EQ(sp["id"], id);
    EXPECT_EQ(sp["value"], value);
    EXPECT_EQ(sp["isSelected"], false);
    // Centres are 53 apart across and 52.5 down, so the last space is at x 293, y 397.5.
    EXPECT_DOUBLE_EQ(sp["x"].get<double>(), 28 + 53 * (column - 1));
    EXPECT_DOUBLE_EQ(sp["y"].get<double>(), 30 + 52.5 * (row - 1));
    EXPECT_DOUBLE_EQ(sp["alpha"].get<double>(), kOpacity[row - 1]);
    // The cast gives null both for a missing node and for one of another type, so the next check
    // covers either.
    const auto* square = dynamic_cast<const engine::Rect*>(named(group, "space" + std::to_string(id)));
    ASSERT_NE(square, nullptr);
    EXPECT_DOUBLE_EQ(square->width(), 45);
    EXPECT_DOUBLE_EQ(square->height(), 45);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_TRUE(square->top() == (engine::Color{150, 150, 100, 255}));
    EXPECT_TRUE(square->bottom() == (engine::Color{0, 0, 0, 255}));
    EXPECT_TRUE(static_cast<bool>(square->touchHandler()));
    const auto* label = dynamic_cast<const engine::Text*>(named(group, "label" + std::to_string(id)));
    // The top row has no labels, neither in the snapshot nor in the scene, and the label checks
    // below would fail on the null pointer.
    if (row == 1) {
      EXPECT_TRUE(sp["label"].is_null());
      EXPECT_EQ(label, nullptr);
      continue;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(sp["label"], std::to_string(value));
    EXPECT_EQ(label->text(), std::to_string(value));
    EXPECT_EQ(label->font(), "Harrowprint");
    EXPECT_DOUBLE_EQ(label->fontSize(), 12);
    EXPECT_TRUE(label->color() == (engine::Color{255, 255, 255, 255}));
    EXPECT_DOUBLE_EQ(label->alpha(), 1);
    // Its top-left corner: 4 left of and 10 above the centre.
    const engine::Point tl = label->worldTransform().apply({0, 0});
    // Compares a world point with the square's own position, which works only while the groups
    // above the square neither shift nor scale it.
    EXPECT_DOUBLE_EQ(tl.x, square->x() - 4);
    EXPECT_DOUBLE_EQ(tl.y, square->y() - 10);
  }
  // These fixed numbers also guard the test's own composite list, since the loop would accept a
  // board that shared its mistake.
  EXPECT_EQ(spaces[0]["value"], c.firstValue);
  EXPECT_EQ(spaces[6]["label"], std::to_string(c.firstLabel));
  EXPECT_EQ(spaces[47]["label"], std::to_string(c.lastLabel));
}

// Add and Subtract expect the same boards, as do Multiply and Division. On level 2 the first
// labelled space is id 55, which reads 55 for Add and 77, the 55th composite, for Multiply.
INSTANTIATE_TEST_SUITE_P(
    Levels, BoardTable,
    ::testing::Values(BoardCase{"AddLevel1", 1, 1, 1, 1, 7, 48}, BoardCase{"AddLevel2", 1, 2, 49, 49, 55, 96},
                      BoardCase{"AddLevel15", 1, 15, 673, 673, 679, 720},
                      BoardCase{"SubtractLevel1", 2, 1, 1, 1, 7, 48},
                      BoardCase{"SubtractLevel2", 2, 2, 49, 49, 55, 96},
                      BoardCase{"SubtractLevel15", 2, 15, 673, 673, 679, 720},
                      BoardCase{"MultiplyLevel1", 3, 1, 1, 4, 14, 68},
                      BoardCase{"MultiplyLevel2", 3, 2, 49, 69, 77, 128},
                      BoardCase{"MultiplyLevel15", 3, 15, 673, 815, 822, 871},
                      BoardCase{"DivisionLevel1", 4, 1, 1, 4, 14, 68},
                      BoardCase{"DivisionLevel2", 4, 2, 49, 69, 77, 128},
                      BoardCase{"DivisionLevel15", 4, 15, 673, 815, 822, 871}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Board, StackingOrderFromBackgroundToBar) {
  PlayWorld w;
  w.enter(3, 2);
  const engine::Group& g = *w.engine.scenes.currentGroup();
  // Lists direct children only, unlike `nodesNamed`, so each group's order is checked by itself.
  const auto names = [](const engine::Group& group) {
    std::vector<std::string> out;
    for (const auto& c : group.children()) out.push_back(c->name());
    return out;
  };
  // The still board (baked as one picture), the shimmers over it, then the marker, the bar and the fire.
  EXPECT_EQ(names(g), (std::vector<std::string>{"board", "shimmers", "marker", "bar", "E1"}));
  const auto* board = dynamic_cast<const engine::Group*>(named(g, "board"));
  const auto* shimmers = dynamic_cast<const engine::Group*>(named(g, "shimmers"));
  ASSERT_NE(board, nullptr);
  ASSERT_NE(shimmers, nullptr);
  // The shimmers change frames as time goes by, so they stay outside the baked picture.
  EXPECT_TRUE(board->baked());
  EXPECT_FALSE(shimmers->baked());
  // The background, then each space's square and its label on rows 2 to 8.
  std::vector<std::string> expected{"background"};
  // Level 2 holds ids 49 to 96. The first six are the unlabelled top row, so labels begin at 55,
  // each straight after its square.
  for (int id = 49; id <= 96; ++id) {
    expected.push_back("space" + std::to_string(id));
    if (id >= 55) expected.push_back("label" + std::to_string(id));
  }
  EXPECT_EQ(names(*board), expected);
  EXPECT_EQ(names(*shimmers), std::vector<std::string>(48, "shimmer"));

  const auto* bar = dynamic_cast<const engine::Rect*>(named(g, "bar"));
  ASSERT_NE(bar, nullptr);
  const engine::Point tl = bar->worldTransform().apply({0, 0});
  EXPECT_DOUBLE_EQ(tl.x, 0);
  EXPECT_DOUBLE_EQ(tl.y, 425);
  EXPECT_DOUBLE_EQ(bar->width(), 320);
  EXPECT_DOUBLE_EQ(bar->height(), 60);
  EXPECT_TRUE(bar->top() == (engine::Color{0, 0, 0, 255}));
  EXPECT_TRUE(bar->bottom() == (engine::Color{100, 100, 100, 255}));

  const json marker = w.state()["game"]["marker"];
  EXPECT_EQ(marker["visible"], false);
  const auto* m = named(g, "marker");
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->width(), 60);
  EXPECT_DOUBLE_EQ(m->xScale(), 0.5);
}

TEST(Board, BuildDiagnosticsFollowTheBuildingOrderAndOnlyInDebug) {
  {
    PlayWorld w;
    // The best and the timer are set before entering, because the lines expected below are logged
    // while the screen is built.
    w.setBest("multLevel3", 12);
    w.setTimer(9000);
    w.enter(3, 3);
    const auto lines = w.lines();
    const std::vector<std::string> expected{"timer time = 9000", "Level start", "SavedScore = 12",
                                            "score name = multLevel3", " levelStepper 97 lastSpaceSelected97"};
    // Keeps the expected lines in the order they were logged and ignores others between them, so a
    // missing, repeated or misplaced line fails the comparison. Level 3 starts at id 97, after two
    // levels of 48.
    std::vector<std::string> got;
    for (const auto& l : lines)
      if (std::find(expected.begin(), expected.end(), l) != expected.end()) got.push_back(l);
    EXPECT_EQ(got, expected);
  }
  {
    PlayWorld w(PlaySetup{.debug = false});
    w.enter(3, 3);
    // Searches for fragments instead of whole lines, so a diagnostic is caught whatever number it
    // carries.
    for (const auto& l : w.lines()) {
      EXPECT_EQ(l.find("timer time"), std::string::npos) << l;
      EXPECT_EQ(l.find("Level start"), std::string::npos) << l;
      EXPECT_EQ(l.find("levelStepper"), std::string::npos) << l;
      EXPECT_EQ(l.find("SavedScore"), std::string::npos) << l;
    }
  }
}

}  // namespace
}  // namespace zorbel::testing

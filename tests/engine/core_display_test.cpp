// Tests of the display tree: groups, lifetimes, transforms and bounds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"

namespace zorbel::engine {
namespace {

// Notes the order in which nodes are destroyed.
class Probe : public Rect {
 public:
  Probe(std::string name, std::vector<std::string>& out) : Rect(10, 10), out_(out) { setName(std::move(name)); }
  // The name is still readable here because the base part is destroyed only after this body
  // finishes.
  ~Probe() override { out_.push_back(name()); }

 private:
  // Held by reference, so the vector must outlive the probes that write to it.
  std::vector<std::string>& out_;
};

// Lists direct children from bottom to top; nested groups are not entered.
std::vector<std::string> childNames(const Group& g) {
  std::vector<std::string> out;
  for (const auto& c : g.children()) out.push_back(c->name());
  return out;
}

// ---- groups ----

class GroupTest : public ::testing::Test {
 protected:
  GroupTest() {
    for (const char* n : {"a", "b", "c", "d"}) g.insert(std::make_unique<Probe>(n, destroyed));
  }
  // Throws when the name is absent, so a mistaken lookup fails the test instead of yielding an
  // invalid reference. Call it again after a removal, since it searches the current children.
  DisplayObject& byName(const std::string& n) {
    for (const auto& c : g.children())
      if (c->name() == n) return *c;
    throw std::runtime_error("no child " + n);
  }

  // Must stay declared before the group. Members are destroyed in reverse order, so the group goes
  // first and its probes can still write here.
  std::vector<std::string> destroyed;
  Group g;
};

TEST_F(GroupTest, InsertionOrderIsStackingOrder) {
  EXPECT_EQ(childNames(g), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(g.numChildren(), 4u);
  EXPECT_EQ(g.indexOf(byName("c")), 2u);
  EXPECT_EQ(byName("a").parent(), &g);
  // insert takes ownership and returns a reference of the concrete type, which lets callers go on
  // using the node without a cast. With four children present, the new one lands at index 4.
  Rect& e = g.insert(std::make_unique<Rect>(1, 1));
  EXPECT_EQ(&g.child(4), &e);
}

// Moving "b" up shifts "c" and "d" down by one; repeating it on the topmost child changes nothing.
TEST_F(GroupTest, ToFrontMovesOneChildToTheTopKeepingTheOthersInOrder) {
  g.toFront(byName("b"));
  EXPECT_EQ(childNames(g), (std::vector<std::string>{"a", "c", "d", "b"}));
  g.toFront(byName("b"));
  EXPECT_EQ(childNames(g), (std::vector<std::string>{"a", "c", "d", "b"}));
  g.toFront(byName("a"));
  EXPECT_EQ(childNames(g), (std::vector<std::string>{"c", "d", "b", "a"}));
  // A node that isn't a child of this group is ignored, leaving the order as it was.
  Rect stranger(1, 1);
  g.toFront(stranger);
  EXPECT_EQ(childNames(g), (std::vector<std::string>{"c", "d", "b", "a"}));
}

// Removal detaches without destroying: the parent becomes null, and the destructor runs only when
// the returned pointer is reset.
TEST_F(GroupTest, RemoveHandsOverOwnershipAndDroppingItDestroys) {
  std::unique_ptr<DisplayObject> b = g.remove(byName("b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(childNames(g), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_TRUE(destroyed.empty());
  Rect stranger(1, 1);
  EXPECT_EQ(g.remove(stranger), nullptr);
  // The node is still alive through b, but it is no longer a child, so a second removal returns
  // null just as it does for a stranger.
  EXPECT_EQ(g.remove(*b), nullptr);
  b.reset();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"b"}));
  // A removed node can be placed again, on top.
  auto again = g.remove(byName("a"));
  g.insert(std::move(again));
  EXPECT_EQ(childNames(g), (std::vector<std::string>{"c", "d", "a"}));
}

// Children go from top to bottom of the stack. The second call finds an empty group, so the list
// stays at four names.
TEST_F(GroupTest, RemoveAllDestroysTheLastFirst) {
  g.removeAll();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_EQ(g.numChildren(), 0u);
  g.removeAll();
  EXPECT_EQ(destroyed.size(), 4u);
}

// The inner group sits between "a" and "c". Its own children are destroyed, also last first,
// before the outer group moves on to "a".
TEST(GroupLifetime, DestroyingAGroupDestroysChildrenLastFirstDepthWise) {
  std::vector<std::string> destroyed;
  {
    Group g;
    g.insert(std::make_unique<Probe>("a", destroyed));
    Group& inner = g.insert(std::make_unique<Group>());
    inner.insert(std::make_unique<Probe>("inner1", destroyed));
    inner.insert(std::make_unique<Probe>("inner2", destroyed));
    g.insert(std::make_unique<Probe>("c", destroyed));
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "inner2", "inner1", "a"}));
}

// ---- alpha and visibility ----

TEST(DisplayObjectTest, AlphaIsHeldWithinZeroAndOne) {
  // Values outside the range are clamped, not rejected: 1.5 becomes 1 and -0.25 becomes 0, while
  // 0.3 is kept as is.
  Rect r(1, 1);
  r.setAlpha(1.5);
  EXPECT_EQ(r.alpha(), 1.0);
  r.setAlpha(-0.25);
  EXPECT_EQ(r.alpha(), 0.0);
  r.setAlpha(0.3);
  EXPECT_EQ(r.alpha(), 0.3);
}

// World alpha is the product along the chain, 0.5 * 0.5 * 0.8 = 0.2. Hiding an ancestor changes
// worldVisible() only; the node's own flag stays true.
TEST(DisplayObjectTest, WorldAlphaAndVisibilityComeFromEveryAncestor) {
  Group outer;
  Group& inner = outer.insert(std::make_unique<Group>());
  Rect& r = inner.insert(std::make_unique<Rect>(1, 1));
  outer.setAlpha(0.5);
  inner.setAlpha(0.5);
  r.setAlpha(0.8);
  EXPECT_DOUBLE_EQ(r.worldAlpha(), 0.2);
  EXPECT_TRUE(r.worldVisible());
  outer.setVisible(false);
  EXPECT_FALSE(r.worldVisible());
  EXPECT_TRUE(r.visible());
}

// ---- transforms and bounds ----

void expectPoint(Point got, double x, double y) {
  // The tolerance absorbs floating-point rounding, notably from the sine and cosine of a rotation.
  EXPECT_NEAR(got.x, x, 1e-9);
  EXPECT_NEAR(got.y, y, 1e-9);
}

// The anchor starts at the centre, so the 20x10 rect at (10, 10) spans 0..20 by 5..15 in its
// parent. Doubling and adding (100, 50) gives 100..140 by 60..80 in world space, and the probed
// points lie one unit either side of those edges.
TEST(TransformTest, ScaledParentAndCentredAnchor) {
  Group parent;
  parent.setPosition(100, 50);
  parent.setScale(2);
  Rect& r = parent.insert(std::make_unique<Rect>(20, 10));
  r.setPosition(10, 10);
  const Affine w = r.worldTransform();
  expectPoint(w.apply({0, 0}), 100, 60);
  expectPoint(w.apply({20, 10}), 140, 80);
  expectPoint(r.contentCentre(), 120, 70);
  EXPECT_TRUE(r.contains({139, 79}));
  EXPECT_TRUE(r.contains({101, 61}));
  EXPECT_FALSE(r.contains({141, 70}));
  EXPECT_FALSE(r.contains({99, 65}));
  EXPECT_FALSE(r.contains({120, 59}));
}

// With anchor (0, 0) the corner itself sits at (10, 10), which maps to (120, 70); the doubled size
// of 40x20 puts the centre at (140, 80). Anchor (1, 1) places the opposite corner on that same
// point.
TEST(TransformTest, TopLeftAnchorPutsTheCornerAtThePosition) {
  Group parent;
  parent.setPosition(100, 50);
  parent.setScale(2);
  Rect& r = parent.insert(std::make_unique<Rect>(20, 10));
  r.setPosition(10, 10);
  r.setAnchor(0, 0);
  expectPoint(r.worldTransform().apply({0, 0}), 120, 70);
  expectPoint(r.contentCentre(), 140, 80);
  r.setAnchor(1, 1);
  expectPoint(r.worldTransform().apply({20, 10}), 120, 70);
}

// Relative to the centre, the first corner is (-10, -5). A turn of 90 degrees maps (x, y) to (-y,
// x), giving (5, -10) and so (55, 40). The half extents swap to 5 by 10, which is why (50, 58) is
// inside and (58, 50) is not.
TEST(TransformTest, RotationTurnsAboutTheAnchor) {
  Group root;
  Rect& r = root.insert(std::make_unique<Rect>(20, 10));
  r.setPosition(50, 50);
  r.setRotation(90);
  expectPoint(r.worldTransform().apply({0, 0}), 55, 40);
  expectPoint(r.worldTransform().apply({20, 10}), 45, 60);
  expectPoint(r.contentCentre(), 50, 50);
  EXPECT_TRUE(r.contains({50, 58}));
  EXPECT_FALSE(r.contains({58, 50}));
}

// The inner origin maps to 20 * 0.5 + 10 = 20 and 20 * 0.5 = 10. The scales multiply to 1 and 1.5,
// so (4, 4) lands at (24, 16), and the inverse must lead back.
TEST(TransformTest, NestedGroupsCompose) {
  Group outer;
  outer.setPosition(10, 0);
  outer.setScale(0.5);
  Group& inner = outer.insert(std::make_unique<Group>());
  inner.setPosition(20, 20);
  inner.setXScale(2);
  inner.setYScale(3);
  Rect& r = inner.insert(std::make_unique<Rect>(4, 4));
  r.setAnchor(0, 0);
  expectPoint(r.worldTransform().apply({0, 0}), 20, 10);
  expectPoint(r.worldTransform().apply({4, 4}), 24, 16);
  const Point back = r.worldTransform().inverse().apply({24, 16});
  expectPoint(back, 4, 4);
}

// A zero x scale flattens the rect to a line and leaves its transform without an inverse, so even
// the point at its own position counts as outside.
TEST(TransformTest, ZeroScaleContainsNothing) {
  Group root;
  Rect& r = root.insert(std::make_unique<Rect>(20, 20));
  r.setPosition(50, 50);
  r.setXScale(0);
  EXPECT_FALSE(r.contains({50, 50}));
}

// Rect a spans 0..10 both ways and b spans 30..50 by 2..6, so the union is 50 by 10. Doubling a
// about its centre stretches it to -5..15, giving 55 by 20. An empty group has width 0.
TEST(GroupBoundsTest, SizeIsTheBoundsOfTheChildren) {
  Group g;
  EXPECT_EQ(g.width(), 0);
  Rect& a = g.insert(std::make_unique<Rect>(10, 10));
  a.setPosition(5, 5);
  Rect& b = g.insert(std::make_unique<Rect>(20, 4));
  b.setAnchor(0, 0);
  b.setPosition(30, 2);
  EXPECT_DOUBLE_EQ(g.width(), 50);
  EXPECT_DOUBLE_EQ(g.height(), 10);
  a.setScale(2);
  EXPECT_DOUBLE_EQ(g.width(), 55);
  EXPECT_DOUBLE_EQ(g.height(), 20);
}

// ---- the dirty flag ----

struct Change {
  // Also becomes the test's name suffix, so it must be unique within its list and use only
  // characters GoogleTest accepts there.
  const char* name;
  // Receives the fixture's three nodes, so one signature serves the group, rect and text cases.
  std::function<void(Group& g, Rect& r, Text& t)> apply;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// Builds a small tree under the scene layer and ends clean, so a dirty stage in a test comes from
// that test's own change. The text goes in after the rect and is therefore on top: bringing the
// rect to the front is a change, bringing the text is not.
class DirtyTest : public ::testing::Test {
 protected:
  DirtyTest() {
    Group& g = stage.sceneLayer().insert(std::make_unique<Group>());
    group = &g;
    rect = &g.insert(std::make_unique<Rect>(10, 10));
    text = &g.insert(std::make_unique<Text>(nullptr, "12", "Harrowprint", 20));
    stage.clearDirty();
  }
  Stage stage;
  // These pointers don't own their nodes; the tree does. A case that removes and drops the rect
  // leaves its pointer dangling.
  Group* group;
  Rect* rect;
  Text* text;
};

// The flag is cleared down the whole tree, including the layer and its child, not just on the
// stage.
TEST(DirtyFlag, ANewStageIsDirtyAndClearDirtyCleansEveryNode) {
  Stage stage;
  Rect& r = stage.guiLayer().insert(std::make_unique<Rect>(1, 1));
  EXPECT_TRUE(stage.dirty());
  stage.clearDirty();
  EXPECT_FALSE(stage.dirty());
  EXPECT_FALSE(r.dirty());
  EXPECT_FALSE(stage.guiLayer().dirty());
}

class DirtyChange : public DirtyTest, public ::testing::WithParamInterface<Change> {};

// The follow-up change goes through the group because some cases have already destroyed the rect
// or text. Adding 1 to x guarantees a new value, since setting an equal one would leave the stage
// clean.
TEST_P(DirtyChange, MarksTheStageUntilCleared) {
  GetParam().apply(*group, *rect, *text);
  EXPECT_TRUE(stage.dirty());
  EXPECT_TRUE(group->dirty());
  stage.clearDirty();
  EXPECT_FALSE(stage.dirty());
  // A second change after a clean frame is seen again.
  group->setX(group->x() + 1);
  EXPECT_TRUE(stage.dirty());
}

// Each case must differ from the fixture's state to count as a change: "13" replaces "12", and the
// size case alters only the width, from 10 to 11. The last argument turns the case name into the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Changes, DirtyChange,
    ::testing::Values(
        Change{"x", [](Group&, Rect& r, Text&) { r.setX(3); }},
        Change{"y", [](Group&, Rect& r, Text&) { r.setY(3); }},
        Change{"alpha", [](Group&, Rect& r, Text&) { r.setAlpha(0.5); }},
        Change{"xScale", [](Group&, Rect& r, Text&) { r.setXScale(2); }},
        Change{"yScale", [](Group&, Rect& r, Text&) { r.setYScale(2); }},
        Change{"rotation", [](Group&, Rect& r, Text&) { r.setRotation(10); }},
        Change{"visible", [](Group&, Rect& r, Text&) { r.setVisible(false); }},
        Change{"anchor", [](Group&, Rect& r, Text&) { r.setAnchor(0, 0); }},
        Change{"blend", [](Group&, Rect& r, Text&) { r.setBlend(BlendMode::Additive); }},
        Change{"size", [](Group&, Rect& r, Text&) { r.setSize(11, 10); }},
        Change{"fill", [](Group&, Rect& r, Text&) { r.setFill(Color{1, 2, 3, 255}); }},
        Change{"gradient", [](Group&, Rect& r, Text&) { r.setGradient(Color{255, 255, 255, 255}, Color{0, 0, 0, 255}); }},
        Change{"radius", [](Group&, Rect& r, Text&) { r.setCornerRadius(4); }},
        Change{"insert", [](Group& g, Rect&, Text&) { g.insert(std::make_unique<Rect>(1, 1)); }},
        Change{"remove", [](Group& g, Rect& r, Text&) { g.remove(r); }},
        Change{"toFront", [](Group& g, Rect& r, Text&) { g.toFront(r); }},
        Change{"removeAll", [](Group& g, Rect&, Text&) { g.removeAll(); }},
        Change{"text", [](Group&, Rect&, Text& t) { t.setText("13"); }},
        Change{"textColour", [](Group&, Rect&, Text& t) { t.setColor(Color{0, 0, 0, 255}); }},
        Change{"emboss", [](Group&, Rect&, Text& t) { t.setEmbossed(true); }},
        Change{"fontSize", [](Group&, Rect&, Text& t) { t.setFontSize(30); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A separate suite is needed because GoogleTest runs each parameter of a suite through all of its
// tests, and these cases expect the opposite result.
class DirtyNoChange : public DirtyTest, public ::testing::WithParamInterface<Change> {};

TEST_P(DirtyNoChange, LeavesTheStageClean) {
  GetParam().apply(*group, *rect, *text);
  EXPECT_FALSE(stage.dirty());
}

// These cases lean on the starting values: scale 1, visible, white fill, alpha 1. An alpha of 2 is
// clamped to 1 and compared equal, so the clamp has to come before the comparison.
INSTANTIATE_TEST_SUITE_P(
    SameValues, DirtyNoChange,
    ::testing::Values(
        Change{"sameX", [](Group&, Rect& r, Text&) { r.setX(r.x()); }},
        Change{"alphaAboveOne", [](Group&, Rect& r, Text&) { r.setAlpha(2); }},
        Change{"sameScale", [](Group&, Rect& r, Text&) { r.setScale(1); }},
        Change{"stillVisible", [](Group&, Rect& r, Text&) { r.setVisible(true); }},
        Change{"sameFill", [](Group&, Rect& r, Text&) { r.setFill(Color{255, 255, 255, 255}); }},
        Change{"sameText", [](Group&, Rect&, Text& t) { t.setText("12"); }},
        Change{"topToFront", [](Group& g, Rect&, Text& t) { g.toFront(t); }},
        Change{"strangerToFront", [](Group& g, Rect&, Text&) {
                 // The stranger lives only for this call, which is enough because a group ignores
                 // nodes it doesn't hold.
                 Rect stranger(1, 1);
                 g.toFront(stranger);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirtyTest, ChangesToADetachedNodeDoNotMarkTheStageButReinsertingDoes) {
  // Keeping the returned owner leaves the fixture's rect pointer valid throughout. The removal
  // itself marks the stage, hence the clear before the detached node is touched.
  std::unique_ptr<DisplayObject> taken = group->remove(*rect);
  stage.clearDirty();
  taken->setX(99);
  EXPECT_FALSE(stage.dirty());
  group->insert(std::move(taken));
  EXPECT_TRUE(stage.dirty());
  stage.clearDirty();
  // Changes through the old pointer reach the stage again, since the reinserted node is the same
  // object.
  rect->setY(7);
  EXPECT_TRUE(stage.dirty());
}

// ---- text ----

TEST(TextTest, ResizesWithItsText) {
  // Width is available straight after construction, even with a null first argument, and is
  // measured again when the text is replaced. Only growth is checked, so the test doesn't depend
  // on exact glyph sizes.
  Text t(nullptr, "12", "Harrowprint", 20);
  const double w = t.width();
  EXPECT_GT(w, 0);
  t.setText("1234");
  EXPECT_GT(t.width(), w);
  EXPECT_EQ(t.font(), "Harrowprint");
}

}  // namespace
}  // namespace zorbel::engine

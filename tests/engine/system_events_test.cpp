// Tests of system notifications and subscriptions.
#include "engine/system_events.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorbel::engine {
namespace {

// The result of post is true if some listener returned true: "applicationStart" gives false from a
// and true from b, so true, while "applicationResume" gets false from both.
TEST(SystemEvents, EveryListenerHearsInRegistrationOrder) {
  SystemEvents events;
  std::vector<std::string> got;
  // The returned subscription has to be kept in a variable, since its destruction ends the
  // listening.
  auto a = events.listen([&](const std::string& n) {
    got.push_back("a:" + n);
    return false;
  });
  auto b = events.listen([&](const std::string& n) {
    got.push_back("b:" + n);
    return n == "applicationStart";
  });
  EXPECT_TRUE(events.post("applicationStart"));
  EXPECT_FALSE(events.post("applicationResume")) << "nobody handled it";
  EXPECT_EQ(got, (std::vector<std::string>{"a:applicationStart", "b:applicationStart", "a:applicationResume",
                                           "b:applicationResume"}));
}

TEST(SystemEvents, AnEndedSubscriptionHearsNothing) {
  SystemEvents events;
  int heard = 0;
  {
    // The inner block destroys sub after one post, so heard stays at 1 when the second post finds
    // no listener.
    auto sub = events.listen([&](const std::string&) { return ++heard > 0; });
    events.post("x");
  }
  EXPECT_FALSE(events.post("x"));
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(events.listenerCount(), 0u);
}

TEST(SystemEvents, ListenersMayEndOrAddSubscriptionsWhileNotified) {
  SystemEvents events;
  std::vector<std::string> got;
  // Declared ahead of first because its callback captures both by reference and changes them
  // during a post.
  std::optional<SystemEvents::Subscription> second, late;
  auto first = events.listen([&](const std::string& n) {
    got.push_back("first:" + n);
    second.reset();  // ends the next listener before it is reached
    // The check keeps the second post from replacing late with a new subscription.
    if (!late) late = events.listen([&](const std::string& m) {
      got.push_back("late:" + m);
      return true;
    });
    return true;
  });
  second = events.listen([&](const std::string& n) {
    got.push_back("second:" + n);
    return true;
  });
  events.post("one");
  EXPECT_EQ(got, (std::vector<std::string>{"first:one"})) << "a listener added now hears from the next one";
  events.post("two");
  // By now got holds "first:one", "first:two", "late:two".
  EXPECT_EQ(got.back(), "late:two");
}

TEST(SystemEvents, ASubscriptionMayOutliveItsEvents) {
  SystemEvents::Subscription sub;
  {
    SystemEvents events;
    sub = events.listen([](const std::string&) { return true; });
    EXPECT_TRUE(sub.active());
  }
  // Destroying events is enough to make sub inactive, without a reset.
  EXPECT_FALSE(sub.active());
  sub.reset();  // nothing to reach, and no harm done
}

}  // namespace
}  // namespace zorbel::engine

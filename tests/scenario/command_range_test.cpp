// Number arguments of the game's commands beyond what a whole number can hold.
#include <gtest/gtest.h>

#include <string>

#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

// Each is refused before it is turned into a whole number, so no conversion overflows.
const char* const kOutOfRange[] = {"1e10", "-1e10", "2147483648", "-2147483649", "1e308", "nan", "inf", "-inf", "1.5"};

TEST(CommandRange, AlertButtonOutOfRangeIsRefused) {
  Harness h({"--ads", "off"});
  h.run("wait 4400");
  ASSERT_FALSE(h.state()["alerts"].empty()) << "the login report is open";
  for (const std::string value : kOutOfRange) {
    const auto answer = h.run("alert " + value);
    EXPECT_EQ(answer["ok"], false) << value;
    EXPECT_EQ(answer.value("error", ""), "alert needs a button number from 1") << value;
  }
  EXPECT_EQ(h.run("alert 0")["ok"], false);
  EXPECT_FALSE(h.state()["alerts"].empty()) << "no refused press reached the alert";
}

TEST(CommandRange, SpaceIdOutOfRangeIsRefused) {
  Harness h({"--ads", "off"});
  enterLevel(h, "Add", 1);
  for (const std::string value : kOutOfRange) {
    const auto answer = h.run("tapspace " + value);
    EXPECT_EQ(answer["ok"], false) << value;
    EXPECT_EQ(answer.value("error", ""), "tapspace needs a whole space id") << value;
  }
  EXPECT_EQ(h.run("tapspace -1").value("error", ""), "no space -1 on the screen");
  EXPECT_EQ(h.run("tapspace 10")["ok"], true);
}

}  // namespace
}  // namespace zorbel::testing

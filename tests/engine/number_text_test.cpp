// Scores, totals and settings values as players and the log read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/number_text.hpp"

namespace zorbel::engine {
namespace {

TEST(NumberText, WritesEveryValueAsTheNumberItIs) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    const char* want;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {57, "57"},
      {-3, "-3"},
      {0.5, "0.5"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {5000, "5000"},
      {1234567, "1234567"},
      {1234567.5, "1234567.5"},  // not "1.23457e+06", which reads back as 1234570
      {1793412345, "1793412345"},
      {999999999999999, "999999999999999"},
      {-999999999999999, "-999999999999999"},
      {1e15, "1e+15"},
      {123456789012345678.0, "123456789012345680"},  // the nearest double, to the digit
      {1e300, "1e+300"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const Case& c : cases) {
    const std::string text = numberText(c.v);
    EXPECT_EQ(text, c.want) << c.want;
    if (std::isnan(c.v)) continue;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.v) << text << " reads back as another number";
  }
}

}  // namespace
}  // namespace zorbel::engine

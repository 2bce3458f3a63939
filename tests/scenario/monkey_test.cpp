// The touch monkey, short: a handful of seeds through every scene with the invariants
// checked after every step.
#include <gtest/gtest.h>

#include <iostream>

#include "monkey.hpp"

namespace zorbel::testing {
namespace {

TEST(Monkey, SeedsKeepEveryInvariant) {
  long touches = 0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    MonkeyConfig cfg;
    cfg.seed = seed;
    cfg.touches = 6000;
    cfg.recordDir = std::filesystem::temp_directory_path() / "zorbel-monkey";
    Monkey monkey(cfg);
    const MonkeyReport r = monkey.run();
    std::cout << r.summary() << "\n";
    EXPECT_FALSE(r.failure) << r.summary();
    touches += r.touches;
  }
  EXPECT_GE(touches, 30000);
}

}  // namespace
}  // namespace zorbel::testing

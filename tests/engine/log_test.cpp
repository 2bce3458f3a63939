// Tests of the bounded log.
#include "engine/log.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/engine.hpp"

namespace zorbel::engine {
namespace {

// Checks that the log keeps a bounded history and a bounded queue of undrained lines, while its
// sink and its line count still cover the whole run. The second test runs a windowed engine and
// expects an empty queue afterwards, with the history intact.
TEST(Log, ALongRunKeepsTheLastLinesOnlyAndCountsThemAll) {
  Log log;
  std::size_t printed = 0;
  log.setSink([&](std::string_view) { ++printed; });
  const std::size_t n = 3 * Log::kKeptLines + 5;
  for (std::size_t i = 0; i < n; ++i) log.line("line " + std::to_string(i));
  EXPECT_EQ(printed, n) << "every line still reaches the console";
  EXPECT_EQ(log.lineCount(), n);
  ASSERT_EQ(log.history().size(), Log::kKeptLines);
  // Lines are numbered from 0 to n - 1, so the oldest one kept is n - kKeptLines, that is 2 *
  // kKeptLines + 5.
  EXPECT_EQ(log.history().front(), "line " + std::to_string(n - Log::kKeptLines));
  EXPECT_EQ(log.history().back(), "line " + std::to_string(n - 1));
  // Nobody drained: the lines waiting for `state` are bounded the same way.
  const auto waiting = log.drain();
  ASSERT_EQ(waiting.size(), Log::kKeptLines);
  EXPECT_EQ(waiting.back(), "line " + std::to_string(n - 1));
  EXPECT_TRUE(log.drain().empty());
  log.line("after");
  EXPECT_EQ(log.drain(), std::vector<std::string>{"after"});
}

TEST(Log, AWindowRunKeepsNothingForADrainThatNeverComes) {
  // SDL's dummy video driver needs no display; it has to be chosen before startBackend brings SDL
  // up.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EngineOptions o;
  o.headless = false;
  o.backend.headless = false;
  o.assetRoot = ZORBEL_TEST_ASSET_DIR;
  Engine e(o);
  e.log.setSink(nullptr);
  std::string error;
  ASSERT_TRUE(e.startBackend(error)) << error;
  e.log.line("before the loop");
  e.timers.after(10, [&] { e.log.line("in the loop"); });
  // The run of 50 outlasts the timer set at 10, so its line is logged from inside the loop.
  e.runWindow(50);
  EXPECT_TRUE(e.log.drain().empty());
  ASSERT_FALSE(e.log.history().empty());
  EXPECT_EQ(e.log.history().back(), "in the loop");
}

}  // namespace
}  // namespace zorbel::engine

// The automatic player reads the question texts exactly as the game writes them.
#include <gtest/gtest.h>

#include "auto_player.hpp"
#include "play/numbers.hpp"

namespace zorbel::testing {
namespace {

TEST(AutoPlayerSolve, ReadsEveryFormTheGameWrites) {
  using play::Operation;
  struct Case {
    Operation op;
    std::int64_t a, b, answer;
  };
  for (const Case& c : {Case{Operation::Add, 3, 4, 7}, Case{Operation::Subtract, 12, 5, 7},
                        Case{Operation::Multiply, 13, 67, 871}, Case{Operation::Division, 200, 10, 20}}) {
    // Built by the game's own functions, so a sign that solve does not know fails here; 200
    // divided by 10 must read back as 20.
    const std::string q = play::questionText(c.a, play::operationSign(c.op), c.b);
    EXPECT_EQ(AutoPlayer::solve(q), std::optional<std::int64_t>(c.answer)) << q;
  }
  // Each fails a different check: no leading number, no closing question mark, an unknown sign, or
  // a remainder, as 7 over 2 leaves 1.
  for (const char* junk : {"Label", "", "                 ", "3 + 4 = 7", "3 ? 4 = ?", "7 \xC3\xB7 2 = ?"})
    EXPECT_FALSE(AutoPlayer::solve(junk).has_value()) << junk;
}

}  // namespace
}  // namespace zorbel::testing

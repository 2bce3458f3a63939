// The table of the four operations: index, name, sign, saved keys, menu flag and icon.
#pragma once
// The four operations, described once: what the questions, the saved scores and the menu know of each.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "game/game_selection.hpp"

namespace zorbel::game {

enum class Operation { Add, Subtract, Multiply, Division };

inline constexpr std::size_t kOperationCount = static_cast<std::size_t>(Operation::Division) + 1;

struct OperationInfo {
  Operation op;
  int index;                     // 1 to 4: the number the game network and the log are given
  std::string_view name;         // the menu button's name and caption, and the automation's word
  std::string_view sign;         // between the operands of a question
  std::string_view levelPrefix;  // a level's best in `scores` is this followed by the level
  std::string_view totalKey;     // the operation's total in `scores`
  bool GameSelection::*flag;     // the menu's choice of it
  int icon;                      // the menu button's icon
};

// In the order of Operation. The key names are what stored files hold: never change them.
inline constexpr OperationInfo kOperations[] = {
    {Operation::Add, 1, "Add", "+", "addLevel", "addition_Best", &GameSelection::plusVar, 7},
    {Operation::Subtract, 2, "Subtract", "-", "subLevel", "minus_Best", &GameSelection::minusVar, 8},
    {Operation::Multiply, 3, "Multiply", "x", "multLevel", "multiply_Best", &GameSelection::multiplication, 16},
    {Operation::Division, 4, "Division", "\xC3\xB7", "divLevel", "dvision_Best", &GameSelection::division, 44},
};
static_assert(std::size(kOperations) == kOperationCount, "one row for each operation");

constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < kOperationCount; ++i)
    if (kOperations[i].op != static_cast<Operation>(i) || kOperations[i].index != static_cast<int>(i) + 1)
      return false;
  return true;
}
static_assert(rowsInOrder(), "row i describes operation i, whose index is i + 1");

// The row of an operation.
constexpr const OperationInfo& operationInfo(Operation op) { return kOperations[static_cast<std::size_t>(op)]; }

// The name of a level's best score: the prefix followed by the level in decimal ("addLevel3").
inline std::string levelKey(std::string_view prefix, int level) {
  std::string key(prefix);
  key += std::to_string(level);
  return key;
}
inline std::string levelKey(Operation op, int level) { return levelKey(operationInfo(op).levelPrefix, level); }

}  // namespace zorbel::game

// The table of the operations: every fact the game, its saved data, the menu, the network and the report keep of one.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/text/text.hpp"

namespace zorbel::game {

enum class Operation { Add, Subtract, Multiply, Division };

inline constexpr std::size_t kOperationCount = static_cast<std::size_t>(Operation::Division) + 1;

// One value for each operation, in the order of Operation.
template <class T>
using PerOperation = std::array<T, kOperationCount>;

// The report's point shape of an operation, so that its line reads without colour too.
enum class Marker { Circle, Square, Triangle, Diamond };

struct OperationInfo {
  Operation op;
  int index;                      // 1 to 4: the number the game network and the log are given
  std::string_view name;          // the menu button's name, the automation's word and the stored value
  const char* caption;            // the menu button's and the report's caption, in English (tr shows it)
  std::string_view sign;          // between the operands of a question
  std::string_view levelPrefix;   // a level's best in `scores` is this followed by the level
  std::string_view totalKey;      // the operation's total in `scores`
  std::string_view selectionKey;  // the automation's `menu` key that says it is chosen
  int icon;                       // the menu button's icon
  std::string_view leaderboardId; // its board on the game network
  bool usesComposites;            // board spaces stand for composite numbers rather than their ids
  std::string_view lineColour;    // the report's colour (Okabe-Ito)
  Marker marker;                  // the report's point shape
  bool tableAxes;                 // the fact map's axes run as a times table (up to 20 by 16)
  bool divisorRows;               // the fact map files a / b = n at row b, column n
};

// In the order of Operation. The key names are what stored files and the automation hold: never change them.
inline constexpr OperationInfo kOperations[] = {
    {Operation::Add, 1, "Add", engine::N_("Add"), "+", "addLevel", "addition_Best", "plusVar", 7, "com.Ostrel.Plinkett.Add", false,
     "#0072B2", Marker::Circle, false, false},
    {Operation::Subtract, 2, "Subtract", engine::N_("Subtract"), "-", "subLevel", "minus_Best", "minusVar", 8, "com.Ostrel.Plinkett.Subtract",
     false, "#E69F00", Marker::Square, false, false},
    {Operation::Multiply, 3, "Multiply", engine::N_("Multiply"), "x", "multLevel", "multiply_Best", "multiplication", 16,
     "com.Ostrel.Plinkett.Multiply", true, "#009E73", Marker::Triangle, true, false},
    {Operation::Division, 4, "Division", engine::N_("Division"), "\xC3\xB7", "divLevel", "dvision_Best", "division", 44,
     "com.Ostrel.Plinkett.Division", true, "#CC79A7", Marker::Diamond, true, true},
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

// Whether index (1 to kOperationCount) names an operation.
constexpr bool validOperationIndex(int index) { return index >= 1 && index <= static_cast<int>(kOperationCount); }

// The row of operation index (1 to kOperationCount); callers check outside values first.
constexpr const OperationInfo& operationByIndex(int index) {
  assert(validOperationIndex(index) && "an operation index outside the table");
  return kOperations[static_cast<std::size_t>(index - 1)];
}

// The name of a level's best score: the prefix followed by the level in decimal ("addLevel3").
inline std::string levelKey(std::string_view prefix, int level) {
  std::string key(prefix);
  key += std::to_string(level);
  return key;
}
inline std::string levelKey(Operation op, int level) { return levelKey(operationInfo(op).levelPrefix, level); }

}  // namespace zorbel::game

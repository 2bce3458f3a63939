// The state of one play screen and the screen's widget names, shared by the files of the level module.
#pragma once
#include <array>
#include <optional>
#include <vector>

#include "play/level.hpp"

namespace zorbel::play {

// The widgets of the play screen, by the names the automation knows them by.
namespace names {
inline constexpr const char* kBonus = "Bonus";
inline constexpr const char* kBonusQuestion = "Bonus_Q";
inline constexpr const char* kBonusButton = "bonus_Button";  // followed by 1 to 4
inline constexpr const char* kNewGame = "WIN2";
inline constexpr const char* kHighScore = "High_score";
inline constexpr const char* kCurrentScore = "Current_score";
inline constexpr const char* kBegin = "beginGame";
inline constexpr const char* kLeaderBoards = "leader_button";
inline constexpr const char* kNext = "Next";
inline constexpr const char* kHome = "Home";
inline constexpr const char* kQuestion = "WIN";
inline constexpr const char* kQuestionLabel = "LBL";
inline constexpr const char* kBar = "WIN3";
inline constexpr const char* kScore = "Score";
inline constexpr const char* kGoMenu = "Go_menu";
inline constexpr const char* kPrevious = "Previous";
inline constexpr const char* kReload = "Reload";
inline constexpr const char* kNextLevel = "Next_Level";

inline std::string bonusButton(int i) { return kBonusButton + std::to_string(i); }
}  // namespace names

struct level::Scene {
  std::uint64_t generation = 0;
  engine::Scope* scope = nullptr;
  engine::Group* group = nullptr;

  // The games of this screen; made once the screen has read its level.
  std::optional<TurnModel> model;

  // The board: background, squares and numbers in one baked group, the shimmers over it.
  engine::Group* board = nullptr;
  engine::Group* shimmers = nullptr;
  // The board as drawn, in the model's order of spaces.
  std::vector<SpaceNodes> spaces;
  std::array<engine::Group*, 6> cubes{};
  engine::DisplayObject* marker = nullptr;
  engine::Rect* bar = nullptr;
  engine::TransitionHandle cellTween1;

  // The bottom bar's slots: Go_menu, Previous (when there is one), Reload, Next_Level.
  int reloadSlot() const { return model->L() > 1 ? 2 : 1; }
};

}  // namespace zorbel::play

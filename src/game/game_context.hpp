// The context every game module is handed: the engine's facilities, the globals, the leaderboard.
#pragma once
#include "engine/ads/ad_client.hpp"
#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/settings.hpp"
#include "engine/store/store.hpp"
#include "game/globals.hpp"
#include "game/leaderboard.hpp"

namespace zorbel::engine {
class Alerts;
class Particles;
class SpriteAnimator;
}  // namespace zorbel::engine

namespace zorbel::game {

// What every module of the game is handed: the engine's facilities and the globals.
// Everything here lives for the whole run; modules borrow it.
struct GameContext {
  engine::Engine& engine;
  const Globals& globals;
  engine::Device& device;
  engine::Settings& settings;
  engine::Store& store;
  engine::gui::Gui& gui;
  engine::Alerts& alerts;
  engine::AdClient& ads;
  Leaderboard& gc;
  engine::Particles& particles;
  engine::SpriteAnimator& sprites;
};

}  // namespace zorbel::game

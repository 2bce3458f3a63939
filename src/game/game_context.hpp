// The context every game module is handed: the engine's facilities, the globals, the leaderboard.
#pragma once
#include "engine/ads/ad_client.hpp"
#include "engine/alerts.hpp"
#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/settings.hpp"
#include "engine/store/store.hpp"
#include "game/globals.hpp"
#include "game/leaderboard.hpp"

namespace zorbel::engine {
class Particles;
class SpriteAnimator;
}  // namespace zorbel::engine

namespace zorbel::game {

// What every module of the game is handed: the engine's facilities and the globals.
// Everything here lives for the whole run; modules borrow it. Only the looks change as it runs.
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
  Looks& looks;
};

// Large text on or off: the looks, every caption of the toolkit at once, and the alerts opened later.
inline void setLargeText(GameContext& ctx, bool on) {
  ctx.looks.textScale = on ? kLargeTextScale : 1;
  ctx.gui.setTextScale(ctx.looks.textScale);
  ctx.alerts.setTextScale(ctx.looks.textScale);
}

}  // namespace zorbel::game

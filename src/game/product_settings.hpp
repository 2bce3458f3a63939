// The game's table of product and service settings, handed to the engine's Settings.
#pragma once
#include <array>
#include <optional>

#include "engine/settings.hpp"

namespace zorbel::game {

// The game's product and service settings: file key, environment variable, default, secret.
// Only the two public values have defaults; keys and secrets never reach a log line.
inline constexpr std::array<engine::SettingInfo, 15> productSettings{{
    {"packageId", "ZORBEL_PACKAGE_ID", "com.Tarnwick.Zorbel", false},
    {"storeId", "ZORBEL_STORE_ID", "730519842", false},
    {"storeAppHost", "ZORBEL_STORE_APP_HOST", std::nullopt, false},
    {"storeWebHost", "ZORBEL_STORE_WEB_HOST", std::nullopt, false},
    {"socialWebHost", "ZORBEL_SOCIAL_WEB_HOST", std::nullopt, false},
    {"socialPageId", "ZORBEL_SOCIAL_PAGE_ID", std::nullopt, false},
    {"adAppIdAndroid", "ZORBEL_AD_APP_ID_ANDROID", std::nullopt, false},
    {"adAppIdIos", "ZORBEL_AD_APP_ID_IOS", std::nullopt, false},
    {"trackingHost", "ZORBEL_TRACKING_HOST", std::nullopt, false},
    {"trackingAppIdAndroid", "ZORBEL_TRACKING_APP_ID_ANDROID", std::nullopt, false},
    {"trackingKeyAndroid", "ZORBEL_TRACKING_KEY_ANDROID", std::nullopt, true},
    {"trackingKeyIos", "ZORBEL_TRACKING_KEY_IOS", std::nullopt, true},
    {"openFeintProductKey", "ZORBEL_OPENFEINT_PRODUCT_KEY", std::nullopt, true},
    {"openFeintProductSecret", "ZORBEL_OPENFEINT_PRODUCT_SECRET", std::nullopt, true},
    {"openFeintGameId", "ZORBEL_OPENFEINT_GAME_ID", std::nullopt, false},
}};

// The game's settings from the file (when given) and the environment.
inline engine::Settings loadProductSettings(const std::optional<std::filesystem::path>& file, engine::Log& log,
                                            engine::Settings::Getenv getenv = &engine::Settings::processEnvironment) {
  return engine::Settings::load(productSettings, file, log, std::move(getenv));
}

}  // namespace zorbel::game

// The install-tracking requests: their forms, settings and sending.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/http/http_client.hpp"
#include "engine/log.hpp"

namespace zorbel::services {

// The two shapes of the install-tracking request.
enum class Form { Android, Ios };

// What the install-tracking request needs; an empty value is one that is not set.
struct TrackingSettings {
  std::string host;          // trackingHost: a host, or host:port
  std::string deviceId;      // the platform's device id
  std::string appIdAndroid;  // trackingAppIdAndroid
  std::string keyAndroid;    // trackingKeyAndroid
  std::string keyIos;        // trackingKeyIos
  std::string storeId;       // storeId: the appid of the iOS form
};

// The request's URL: the device id raw between "<" and ">", the other values percent-encoded where
// they need it; nothing when the host is not a host or the device id would change the query.
std::optional<std::string> trackingUrl(Form form, const std::string& host, const std::string& deviceId,
                                       const std::string& appId, const std::string& key);

// The text made fit for one log line: control characters and bytes that are not UTF-8 become escapes.
std::string oneLine(std::string_view text);

// Sends the form's request and logs its answer when it completes; returns false, with one line
// naming what is missing or wrong, when it cannot be sent. The key is never logged.
bool sendTracking(engine::HttpClient& http, engine::Log& log, Form form, const TrackingSettings& settings);

}  // namespace zorbel::services

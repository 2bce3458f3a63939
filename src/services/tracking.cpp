// Building and sending the install-tracking requests.
#include "services/tracking.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/http/http_url.hpp"

namespace zorbel::services {

namespace {

// The peer reads the device id raw between "<" and ">", so it is checked, never escaped.
bool isPlainId(const std::string& id) {
  // The empty test is needed because all_of is true for an empty string. Spelling out the ranges
  // keeps the check independent of the locale.
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

// Length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t utf8Length(std::string_view text) {
  // Bytes are made unsigned because a plain char may be negative, which would break the range
  // comparisons below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unconditionally, so text must not be empty; oneLine calls this only while
  // bytes remain.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned long point = 0;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below 0x80.
  // That is why two-byte sequences need no overlong test later.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    // Reached by ASCII, stray continuation bytes and leads above 0xF4.
    return 0;
  }
  // A sequence cut off by the end of the text is malformed, and this also keeps the loop within
  // bounds.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits. E2 82 AC starts at 0x2, becomes 0x82, then 0x20AC.
    point = (point << 6) | (byte(i) & 0x3Fu);
  }
  // A value that fits a shorter sequence is refused: E0 80 AF decodes to 0x2F, below 0x800.
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  // The last test catches F4 90 80 80, which decodes to 0x110000 although its lead byte is
  // allowed.
  if (overlong || surrogate || point > 0x10FFFF) return 0;
  return length;
}

bool isHexKey(const std::string& v) {
  return v.size() == 32 && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

bool isStoreId(const std::string& v) {
  return !v.empty() && v.size() <= 20 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The byte 0x1B is appended as \x1B. Taking it unsigned keeps both digit indexes between 0 and 15.
void appendHex(std::string& out, unsigned char c) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 0x0F];
}

}  // namespace

// The device id goes in unencoded, so the caller must have checked it with isPlainId first.
std::optional<std::string> trackingUrl(Form form, const std::string& host, const std::string& deviceId,
                                       const std::string& appId, const std::string& key) {
  const char* path = form == Form::Android ? "/redeem_android.php" : "/redeem.php";
  // The peer reads uuid raw between "<" and ">"; the other values are encoded, which leaves ids
  // and keys of their checked forms as they are.
  return engine::buildUrl("http", host, path,
                          {{"uuid", "<" + deviceId + ">", false}, {"appid", appId, true}, {"ssk", key, true}});
}

// Makes a text fit on one log line: well-formed UTF-8 and printable ASCII are copied, while ASCII
// control characters and malformed bytes become visible escapes.
std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const std::size_t length = utf8Length(text.substr(at));
      if (length > 0) {
        out.append(text.substr(at, length));
        at += length;
      } else {
        // Only one byte is consumed, so decoding picks up again at the next: FF 41 gives \xFF
        // followed by A.
        appendHex(out, c);
        ++at;
      }
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      appendHex(out, c);
    } else {
      out += static_cast<char>(c);
    }
    ++at;
  }
  return out;
}

// Checks run from missing settings to wrong forms to the device id, and each failing stage logs
// one line and returns false. True means the request was handed to the client, not that the peer
// accepted it.
bool sendTracking(engine::HttpClient& http, engine::Log& log, Form form, const TrackingSettings& settings) {
  const bool android = form == Form::Android;
  const std::string& appId = android ? settings.appIdAndroid : settings.storeId;
  const std::string& key = android ? settings.keyAndroid : settings.keyIos;

  // Names are collected so that one line reports them all. Returning before the form checks keeps
  // an empty setting from being reported twice.
  std::vector<const char*> missing;
  if (settings.host.empty()) missing.push_back("trackingHost");
  if (appId.empty()) missing.push_back(android ? "trackingAppIdAndroid" : "storeId");
  if (key.empty()) missing.push_back(android ? "trackingKeyAndroid" : "trackingKeyIos");
  if (!missing.empty()) {
    std::string names;
    for (const char* name : missing) names += (names.empty() ? "" : ", ") + std::string(name);
    log.line(missing.size() == 1 ? "install tracking: setting " + names + " is not set, nothing sent"
                                 : "install tracking: settings " + names + " are not set, nothing sent");
    return false;
  }
  // Checked before anything is sent: a value of another form could move the request or the key elsewhere.
  std::vector<std::string> wrong;
  if (!engine::isHostAndPort(settings.host)) {
    wrong.push_back("trackingHost must be a host name, an IPv4 address or a bracketed IPv6 address, with an "
                    "optional :port");
  }
  // The two forms use different kinds of app id: 32 hexadecimal digits for Android, otherwise 1 to
  // 20 decimal digits.
  if (android ? !isHexKey(appId) : !isStoreId(appId)) {
    wrong.push_back(android ? "trackingAppIdAndroid must be 32 hexadecimal digits" : "storeId must be decimal digits");
  }
  if (!isHexKey(key)) wrong.push_back(std::string(android ? "trackingKeyAndroid" : "trackingKeyIos") +
                                      " must be 32 hexadecimal digits");
  if (!wrong.empty()) {
    std::string what;
    for (const auto& w : wrong) what += (what.empty() ? "" : "; ") + w;
    log.line("install tracking: " + what + "; nothing sent");
    return false;
  }
  if (!isPlainId(settings.deviceId)) {
    log.line(settings.deviceId.empty()
                 ? "install tracking: the device id is empty, nothing sent"
                 : "install tracking: the device id has characters other than letters, digits, '-', '_' "
                   "and '.', nothing sent");
    return false;
  }

  const auto url = trackingUrl(form, settings.host, settings.deviceId, appId, key);
  if (!url) {
    log.line("install tracking: the request's address could not be made, nothing sent");
    return false;
  }
  // Registered before the request, so the key is already known when the response body is masked.
  http.addSecret(key);
  // The callback holds http and log by reference, so both must live until the response has been
  // handled.
  http.request(*url, "POST",
               [&http, &log](const engine::HttpResponse& response) {
                 if (response.isError) {
                   log.line("Response is an error!");
                 } else {
                   // Masking comes first, so it works on the body as received, before any escapes
                   // are added.
                   log.line("RESPONSE: " + oneLine(http.mask(response.body)));
                 }
               });
  return true;
}

}  // namespace zorbel::services

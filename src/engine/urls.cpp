// Opening links through the opener, with failing schemes for tests and a record.
#include "engine/urls.hpp"

#include <cctype>

#include "engine/log.hpp"

namespace zorbel::engine {

Urls::Urls(Log& log) : log_(log) {}

std::string Urls::schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char ch = static_cast<unsigned char>(url[i]);
    if (!(std::isalnum(ch) || ch == '+' || ch == '-' || ch == '.')) return {};
  }
  std::string s = url.substr(0, colon);
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool Urls::open(const std::string& url) {
  const std::string scheme = schemeOf(url);
  bool opened = false;
  bool controlChars = false;
  for (unsigned char ch : url)
    if (ch < 0x20 || ch == 0x7f) controlChars = true;
  if (scheme.empty() || allowed_.count(scheme) == 0 || controlChars) {
    log_.line("refused to open a link with scheme \"" + scheme + "\"");
  } else if (failing_.count(scheme) != 0) {
    opened = false;
  } else if (opener_) {
    opened = opener_(url);
  } else {
    // Headless: the link is recorded as opened, as a device with every app installed would.
    opened = true;
  }
  records_.push(Record{url, opened});
  return opened;
}

std::vector<Urls::Record> Urls::drainRecords() {
  return records_.drain();
}

}  // namespace zorbel::engine

// Building request URLs: host checks, query encoding and joining the parts.
#include "engine/http/http_url.hpp"

#include "engine/http/curl_library.hpp"


#include <arpa/inet.h>

#include <algorithm>
#include <memory>

namespace zorbel::engine {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Plain range checks, so the answer doesn't depend on the locale and a negative char is simply
// refused.
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The limit of five digits runs before stoi, so the number always fits an int. Leading zeros pass
// ("00080" is 80), while "0" and "65536" fail the range.
bool isPort(std::string_view p) {
  if (p.empty() || p.size() > 5 || !std::all_of(p.begin(), p.end(), isDigit)) return false;
  const int n = std::stoi(std::string(p));
  return n >= 1 && n <= 65535;
}

// inet_pton takes only the full four-part dotted form and needs a terminated string, hence the
// copy of the view.
bool isIpv4(std::string_view h) {
  in_addr a{};
  return inet_pton(AF_INET, std::string(h).c_str(), &a) == 1;
}

// Letters, digits and inner hyphens in labels of at most 63, up to 253 in all. A name whose last
// label is all digits would be read as a short form of an IPv4 address ("127.1"), so it is no name.
bool isDnsName(std::string_view h) {
  // One final dot, the mark of a fully qualified name, is allowed: "example.com." is checked as
  // "example.com", but "example.com.." still ends in an empty label and is refused.
  if (!h.empty() && h.back() == '.') h.remove_suffix(1);
  if (h.empty() || h.size() > 253) return false;
  std::string_view last;
  // The bound is <= so that a dot at the very end yields one more, empty label: "a." has size 2,
  // the second pass starts at 2 and refuses it. For "a.b" the labels start at 0 and 2, and at = 4
  // ends the loop.
  for (std::size_t at = 0; at <= h.size();) {
    const std::size_t dot = std::min(h.find('.', at), h.size());
    const std::string_view label = h.substr(at, dot - at);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; })) return false;
    last = label;
    at = dot + 1;
  }
  return !std::all_of(last.begin(), last.end(), isDigit);
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl().url_cleanup(u); }
};

// The cast matters where char is signed: bytes above ASCII would otherwise compare as negative. An
// empty value passes.
bool isPlainValue(const std::string& v) {
  return std::all_of(v.begin(), v.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c > 0x20 && c < 0x7F && ch != '&' && ch != '#' && ch != '+' && ch != '=' && ch != '%';
  });
}

}  // namespace

bool isHostAndPort(std::string_view text) {
  std::string_view host = text, port;
  if (!text.empty() && text.front() == '[') {
    // For "[::1]:8080" the host becomes "::1" and the rest ":8080"; anything after the bracket
    // other than a valid port is refused.
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !isPort(port = rest.substr(1)))) return false;
    in6_addr a{};
    // A '%' would introduce a zone, as in "fe80::1%eth0", which is not accepted here.
    return !host.empty() && host.find('%') == std::string_view::npos &&
           inet_pton(AF_INET6, std::string(host).c_str(), &a) == 1;
  }
  // An IPv6 address without brackets fails here: "::1" splits into host ":" and port "1", and ":"
  // is neither an IPv4 address nor a name.
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    if (!isPort(text.substr(colon + 1))) return false;
  }
  return isIpv4(host) || isDnsName(host);
}

namespace {

bool isScheme(std::string_view s) {
  return !s.empty() && ((s.front() >= 'a' && s.front() <= 'z') || (s.front() >= 'A' && s.front() <= 'Z')) &&
         std::all_of(s.begin(), s.end(), [](char c) { return isAlnum(c) || c == '+' || c == '-' || c == '.'; });
}

// The cheap text checks come before curl(), so a bad host or path never causes libcurl to be
// loaded. Any refused part gives up the whole URL; none is silently dropped.
std::optional<std::string> joinUrl(std::string_view scheme, std::string_view hostAndPort, std::string_view path,
                                   const std::vector<QueryPart>& query, unsigned schemeFlags) {
  if (!isHostAndPort(hostAndPort) || path.empty() || path.front() != '/') return std::nullopt;
  std::string_view host = hostAndPort;
  std::string port;
  const std::size_t colon = hostAndPort.rfind(':');
  // A ']' after the last colon means that colon belongs to the address: "[::1]" has no port,
  // "[::1]:8080" gives "[::1]" and "8080". The brackets stay on, as libcurl expects for an IPv6
  // host.
  if (colon != std::string_view::npos && hostAndPort.find(']', colon) == std::string_view::npos) {
    host = hostAndPort.substr(0, colon);
    port = std::string(hostAndPort.substr(colon + 1));
  }

  const Curl& c = curl();
  if (!c.ok) return std::nullopt;
  const std::unique_ptr<CURLU, UrlDeleter> url(c.url());
  if (!url) return std::nullopt;
  bool ok = c.url_set(url.get(), CURLUPART_SCHEME, std::string(scheme).c_str(), schemeFlags) == CURLUE_OK &&
            c.url_set(url.get(), CURLUPART_HOST, std::string(host).c_str(), 0) == CURLUE_OK &&
            (port.empty() || c.url_set(url.get(), CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK) &&
            c.url_set(url.get(), CURLUPART_PATH, std::string(path).c_str(), CURLU_URLENCODE) == CURLUE_OK;
  for (const auto& part : query) {
    if (!ok) break;
    // Names are limited to letters and digits, so the first '=' in the pair is the separator added
    // below.
    const bool plainName = !part.name.empty() && std::all_of(part.name.begin(), part.name.end(), isAlnum);
    if (!plainName || (!part.encode && !isPlainValue(part.value))) return std::nullopt;
    // With URLENCODE libcurl encodes what follows the first '=', so the value cannot add a pair.
    const std::string pair = part.name + "=" + part.value;
    // APPENDQUERY puts the '&' between pairs; an encoded value "a&b" under the name "q" becomes
    // "q=a%26b".
    ok = c.url_set(url.get(), CURLUPART_QUERY, pair.c_str(),
                   CURLU_APPENDQUERY | (part.encode ? CURLU_URLENCODE : 0)) == CURLUE_OK;
  }
  if (!ok) return std::nullopt;
  char* text = nullptr;
  // The text is allocated by libcurl, so it is copied and then released with libcurl's own free.
  if (c.url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  c.free(text);
  return out;
}

}  // namespace

// The comparison is exact, so "HTTP" in capitals is refused.
std::optional<std::string> buildUrl(std::string_view scheme, std::string_view hostAndPort, std::string_view path,
                                    const std::vector<QueryPart>& query) {
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return joinUrl(scheme, hostAndPort, path, query, 0);
}

std::optional<std::string> buildLink(std::string_view scheme, std::string_view hostAndPort, std::string_view path,
                                     const std::vector<QueryPart>& query) {
  if (!isScheme(scheme)) return std::nullopt;
  // Without this flag libcurl refuses schemes it has no support for.
  return joinUrl(scheme, hostAndPort, path, query, CURLU_NON_SUPPORT_SCHEME);
}

}  // namespace zorbel::engine

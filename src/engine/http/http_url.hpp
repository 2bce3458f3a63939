// Request URLs: whether a text is a host[:port], query pairs and joining them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::engine {

// Whether text names a server and nothing more: a DNS name, an IPv4 address or a bracketed
// IPv6 address, with an optional ":port" (1 to 65535). No user, path, query or fragment fits.
bool isHostAndPort(std::string_view text);

// One name=value pair of a URL's query.
struct QueryPart {
  std::string name;
  std::string value;
  // Percent-encode the value; when false it is written as it is and must hold nothing that
  // could end or split it (blanks, controls, '&', '#', '+', '=', '%', bytes above ASCII).
  bool encode = true;
};

// The URL scheme://host[:port]path?query, put together by libcurl's URL parser; nothing when
// the scheme is not http or https, the host is not isHostAndPort(), the path is not absolute
// or a part is refused. Query parts keep their order.
std::optional<std::string> buildUrl(std::string_view scheme, std::string_view hostAndPort, std::string_view path,
                                    const std::vector<QueryPart>& query);

// The same for a link handed to the platform to open rather than a request sent: the scheme may
// be any of letters, digits, '+', '-' and '.' after a letter (an app's own, such as a store's).
std::optional<std::string> buildLink(std::string_view scheme, std::string_view hostAndPort, std::string_view path,
                                     const std::vector<QueryPart>& query);

}  // namespace zorbel::engine

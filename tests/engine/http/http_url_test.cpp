// Tests of request URLs: joining, query encoding and host checks.
#include "engine/http/http_url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorbel::engine {
namespace {

// Checks two functions with tables of input and expected result: one joins a URL from its parts,
// the other decides whether a text is a host with an optional port. Building gives no URL at all
// when a part is unfit, instead of repairing it.
TEST(HttpUrl, PartsAreJoinedAndOnlyQueryValuesAreEncoded) {
  struct Case {
    std::string scheme, host, path;
    // A part's value is encoded unless its third field is false: "x y&c=2#f" becomes
    // "x+y%26c%3d2%23f", while "<id-1.x_Y>" marked false goes in as it is.
    std::vector<QueryPart> query;
    std::optional<std::string> url;
  };
  const std::vector<Case> cases = {
      {"http", "h.example:81", "/p.php", {{"a", "1"}, {"b", "x y&c=2#f"}},
       "http://h.example:81/p.php?a=1&b=x+y%26c%3d2%23f"},
      {"https", "[2001:db8::1]", "/", {}, "https://[2001:db8::1]/"},
      {"http", "10.0.0.1", "/r", {{"u", "<id-1.x_Y>", false}}, "http://10.0.0.1/r?u=<id-1.x_Y>"},
      {"http", "h.example", "/r", {{"u", "a&b", false}}, std::nullopt},   // a raw value cannot add a pair
      {"http", "h.example", "/r", {{"u", "a b", false}}, std::nullopt},
      {"http", "h.example", "/r", {{"a=b", "1"}}, std::nullopt},          // nor a name
      {"ftp", "h.example", "/r", {}, std::nullopt},
      {"file", "h.example", "/r", {}, std::nullopt},
      {"http", "u@h.example", "/r", {}, std::nullopt},
      {"http", "h.example", "r", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme + "://" + c.host + c.path);
    EXPECT_EQ(buildUrl(c.scheme, c.host, c.path, c.query), c.url);
  }
}

// Ports run from 1 to 65535, and an IPv6 address needs its brackets.
TEST(HttpUrl, HostIsANameOrAnAddressWithAnOptionalPort) {
  for (const char* good : {"localhost", "a.example", "A-1.example.", "127.0.0.1", "127.0.0.1:65535", "[::1]",
                           "[::1]:8080", "[::ffff:1.2.3.4]", "xn--bcher-kva.example:1"}) {
    EXPECT_TRUE(isHostAndPort(good)) << good;
  }
  // Near misses: a port with a sign, a number with too few or too many parts, an empty label, a
  // trailing newline.
  for (const char* bad : {"", ":80", "h:", "h:0", "h:65536", "h:+80", "h:080000", "a@b", "a/b", "a?b", "a#b", "a b",
                          "a..b", ".a", "-a", "a-", "a_b", "127.1", "1.2.3.4.5", "::1", "[::1", "[::1]x", "[]",
                          "[fe80::1%lo]", "[1.2.3.4]", "h:80:80", "h\n", "\xc3\xa9.example"}) {
    EXPECT_FALSE(isHostAndPort(bad)) << bad;
  }
}

}  // namespace
}  // namespace zorbel::engine

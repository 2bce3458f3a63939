// Tests of the install-tracking requests.
#include "services/tracking.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/http/loopback_server.hpp"

namespace zorbel::services {
namespace {

using engine::HttpClient;
using engine::Log;
using test::LoopbackServer;
using test::pollUntil;

// Sends tracking requests to a LoopbackServer on this machine and compares three views of each:
// what the server received, what HttpClient recorded and what was logged. settingsFor supplies a
// complete valid set, and the refusal tests spoil it and expect one log line and no connection.
// The key travels in the request but must read *** in records and log. An answer is handled while
// the client is polled, so sendAndWait must finish before a test reads the results.
const std::string androidAppId = "0123456789abcdef0123456789abcdef";
// A key is 32 hexadecimal digits; tests below show that one ending in "g", "#" or a space is
// refused. The two forms have different keys so that a mix-up would show.
const std::string androidKey = "fedcba9876543210fedcba9876543210";
const std::string iosKey = "aaaabbbbccccddddeeeeffff00001111";
// The iOS form sends this as its appid, where the Android form sends androidAppId.
const std::string storeId = "730519842";

TrackingSettings settingsFor(const std::string& host) {
  // The device id mixes both letter cases, digits, "-", "_" and ".", which are accepted and appear
  // unchanged in the request.
  return {host, "dev-42_A.b", androidAppId, androidKey, iosKey, storeId};
}

TEST(TrackingUrl, FormsPutValuesInOrderAndAsTheyAre) {
  struct Case {
    Form form;
    std::string host;
    std::string expected;
  };
  // The forms differ in the path alone. The angle brackets around the device id are part of the
  // URL and are not percent-encoded, and an IPv6 host keeps its square brackets ahead of the port.
  const std::vector<Case> cases = {
      {Form::Android, "t.example", "http://t.example/redeem_android.php?uuid=<D1>&appid=A1&ssk=K1"},
      {Form::Ios, "t.example", "http://t.example/redeem.php?uuid=<D1>&appid=A1&ssk=K1"},
      {Form::Android, "127.0.0.1:8080", "http://127.0.0.1:8080/redeem_android.php?uuid=<D1>&appid=A1&ssk=K1"},
      {Form::Ios, "[::1]:8080", "http://[::1]:8080/redeem.php?uuid=<D1>&appid=A1&ssk=K1"},
      {Form::Android, "localhost", "http://localhost/redeem_android.php?uuid=<D1>&appid=A1&ssk=K1"},
  };
  for (const auto& c : cases) EXPECT_EQ(trackingUrl(c.form, c.host, "D1", "A1", "K1"), c.expected);
}

TEST(OneLine, EscapesWhatWouldBreakALine) {
  struct Case {
    std::string raw;
    std::string line;
  };
  // Control bytes become \n, \r, \t or \x with two upper-case hex digits. The length 9 is given
  // because a plain literal would end at its embedded null: 3 + 1 + 4 + 1 bytes. C0 AF is an
  // overlong "/" and ED A0 80 encodes a surrogate; neither is valid UTF-8, so their bytes are
  // escaped one by one.
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {"esc\x1b[31m del\x7f", "esc\\x1B[31m del\\x7F"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x88\x9a", "\xc3\xa9t\xc3\xa9 \xe2\x88\x9a"},  // UTF-8 stays
      {"bad \xff\xc3 end", "bad \\xFF\\xC3 end"},                        // bytes that are not UTF-8
      {"over \xc0\xaf long", "over \\xC0\\xAF long"},
      {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(oneLine(c.raw), c.line) << c.raw;
}

class TrackingTest : public ::testing::Test {
 protected:
  TrackingTest() { log.setSink({}); }

  // Sends one request and polls until it has been answered.
  void sendAndWait(Form form, const TrackingSettings& settings) {
    // A failed ASSERT leaves this helper but not the calling test, whose own checks still run
    // afterwards.
    ASSERT_TRUE(sendTracking(http, log, form, settings));
    // Once nothing is pending the outcome has been logged too, so callers can drain the log at
    // once.
    ASSERT_TRUE(pollUntil(http, [&] { return http.pending() == 0; }));
  }

  void expectNoKeyAnywhere() {
    for (const auto& line : log.history()) {
      EXPECT_EQ(line.find(androidKey), std::string::npos) << line;
      EXPECT_EQ(line.find(iosKey), std::string::npos) << line;
    }
    // Draining gives the records not yet taken. A test that has drained its own must compare their
    // URLs itself, as EachFormPostsItsPathAndValues does.
    for (const auto& record : http.drainRecords()) {
      EXPECT_EQ(record.url.find(androidKey), std::string::npos) << record.url;
      EXPECT_EQ(record.url.find(iosKey), std::string::npos) << record.url;
    }
  }

  // Declared before http, which is built on it and must be destroyed first.
  Log log;
  HttpClient http{log};
};

TEST_F(TrackingTest, EachFormPostsItsPathAndValues) {
  struct Case {
    Form form;
    std::string target;
    std::string recorded;
  };
  // target is the request with the real key, as the peer must get it; recorded is the same text
  // with the key masked.
  const std::vector<Case> cases = {
      {Form::Android, "/redeem_android.php?uuid=<dev-42_A.b>&appid=" + androidAppId + "&ssk=" + androidKey,
       "/redeem_android.php?uuid=<dev-42_A.b>&appid=" + androidAppId + "&ssk=***"},
      {Form::Ios, "/redeem.php?uuid=<dev-42_A.b>&appid=" + storeId + "&ssk=" + iosKey,
       "/redeem.php?uuid=<dev-42_A.b>&appid=" + storeId + "&ssk=***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // A new server for each form, so one received request is the right count every time.
    LoopbackServer server;
    sendAndWait(c.form, settingsFor(server.hostPort()));

    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, c.target);
    // The values travel in the query string, so the POST has an empty body.
    EXPECT_EQ(received[0].body, "");
    // Without this header the peer is not asked for an interim answer before the body.
    EXPECT_FALSE(received[0].header("Expect"));

    const auto records = http.drainRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].method, "POST");
    EXPECT_EQ(records[0].url, "http://" + server.hostPort() + c.recorded);
    EXPECT_EQ(log.drain(), std::vector<std::string>{"RESPONSE: ok"});
  }
  expectNoKeyAnywhere();
}

TEST_F(TrackingTest, AnswerIsLoggedOnOneLineWithTheKeyMasked) {
  // A peer that echoes the request back must not get the key into the log.
  LoopbackServer server(LoopbackServer::Mode::Answer,
                        test::httpAnswer(200, "got ssk=" + androidKey + "\r\nbye\t\x01"));
  sendAndWait(Form::Android, settingsFor(server.hostPort()));
  // The key is masked and the control characters are escaped, so an answer holding a line break
  // still takes one log line.
  EXPECT_EQ(log.drain(), std::vector<std::string>{"RESPONSE: got ssk=***\\r\\nbye\\t\\x01"});
  expectNoKeyAnywhere();
}

TEST_F(TrackingTest, FailedRequestsLogTheErrorLineOnly) {
  // One peer refuses the connection and the other accepts it but answers with something that is
  // not HTTP. Both must end in the same single line.
  test::RefusingPort refusing;
  LoopbackServer garbage(LoopbackServer::Mode::Garbage);
  for (const auto& host : {refusing.hostPort(), garbage.hostPort()}) {
    SCOPED_TRACE(host);
    sendAndWait(Form::Ios, settingsFor(host));
    EXPECT_EQ(log.drain(), std::vector<std::string>{"Response is an error!"});
  }
  expectNoKeyAnywhere();
}

TEST_F(TrackingTest, SilentPeerLogsTheErrorAfterTheTimeOut) {
  LoopbackServer server(LoopbackServer::Mode::Silent);
  // Set before the request goes out, and short, so the test does not sit through the client's
  // usual wait.
  http.setTimeouts(300, 300);
  sendAndWait(Form::Android, settingsFor(server.hostPort()));
  // The request did arrive, so the error comes from the missing answer and not from a failed
  // connection.
  EXPECT_EQ(server.received().size(), 1u);
  EXPECT_EQ(log.drain(), std::vector<std::string>{"Response is an error!"});
}

TEST_F(TrackingTest, MissingSettingIsNamedAndNothingIsSent) {
  struct Case {
    Form form;
    std::function<void(TrackingSettings&)> unset;
    std::vector<std::string> named;
  };
  // Each row clears a setting that its own form uses. The last row clears two, and both names must
  // appear in the one line logged.
  const std::vector<Case> cases = {
      {Form::Android, [](TrackingSettings& s) { s.host.clear(); }, {"trackingHost"}},
      {Form::Ios, [](TrackingSettings& s) { s.host.clear(); }, {"trackingHost"}},
      {Form::Android, [](TrackingSettings& s) { s.appIdAndroid.clear(); }, {"trackingAppIdAndroid"}},
      {Form::Android, [](TrackingSettings& s) { s.keyAndroid.clear(); }, {"trackingKeyAndroid"}},
      {Form::Ios, [](TrackingSettings& s) { s.keyIos.clear(); }, {"trackingKeyIos"}},
      {Form::Ios, [](TrackingSettings& s) { s.storeId.clear(); }, {"storeId"}},
      {Form::Android,
       [](TrackingSettings& s) {
         s.host.clear();
         s.keyAndroid.clear();
       },
       {"trackingHost", "trackingKeyAndroid"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named.front());
    // The host is well formed, so the cleared field is the sole reason for the refusal.
    TrackingSettings settings = settingsFor("127.0.0.1:9");
    c.unset(settings);
    EXPECT_FALSE(sendTracking(http, log, c.form, settings));
    EXPECT_EQ(http.pending(), 0u);
    // A refused request leaves no record either, so it was turned down before it reached the
    // client.
    EXPECT_TRUE(http.drainRecords().empty());
    const auto lines = log.drain();
    ASSERT_EQ(lines.size(), 1u);
    for (const auto& name : c.named) EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
    // The line names the setting at fault but must not quote any configured value.
    for (const auto& value : {androidKey, iosKey, androidAppId, storeId}) {
      EXPECT_EQ(lines[0].find(value), std::string::npos) << lines[0];
    }
  }
}

// Each of these reached another server, another path, or lost or replaced the key.
TEST_F(TrackingTest, SettingOfAnotherFormIsNamedAndNothingIsSent) {
  // The server listens so that anything sent by mistake would be counted at the end.
  LoopbackServer server;
  const std::string hp = server.hostPort();
  const std::string port = hp.substr(hp.rfind(':') + 1);
  struct Case {
    Form form;
    std::function<void(TrackingSettings&)> change;
    std::string named;
  };
  // Builds a setter for the host. The inner lambda holds its own copy of h, because the parameter
  // is gone once this call returns.
  const auto host = [](std::string h) { return [h](TrackingSettings& s) { s.host = h; }; };
  // Text before "@" would be read as a user name and hp as the real host; "#" or "?" would cut the
  // tracking path off into a fragment or query. Ports must lie in 1 to 65535, so 0 and 65536 fail.
  // 127.1 is a shortened IPv4 address, "[::1" lacks its closing bracket and "::1" lacks both. The
  // remaining host rows break the rules for names, and the last six rows spoil an id or a key.
  const std::vector<Case> cases = {
      {Form::Android, host("trusted.example.com@" + hp), "trackingHost"},
      {Form::Android, host(hp + "#"), "trackingHost"},
      {Form::Android, host(hp + "/x?"), "trackingHost"},
      {Form::Ios, host("http://" + hp), "trackingHost"},
      {Form::Ios, host(" " + hp), "trackingHost"},
      {Form::Android, host(hp + ":80"), "trackingHost"},
      {Form::Android, host("127.0.0.1:0"), "trackingHost"},
      {Form::Android, host("127.0.0.1:65536"), "trackingHost"},
      {Form::Android, host("127.1:" + port), "trackingHost"},
      {Form::Android, host("[::1:" + port), "trackingHost"},
      {Form::Android, host("::1"), "trackingHost"},
      {Form::Android, host("[fe80::1%25lo]:" + port), "trackingHost"},
      {Form::Android, host("a..b:" + port), "trackingHost"},
      {Form::Android, host("-a.example:" + port), "trackingHost"},
      {Form::Android, host("under_score.example:" + port), "trackingHost"},
      {Form::Android, [](TrackingSettings& s) { s.appIdAndroid = "a&ssk=FORGED#"; }, "trackingAppIdAndroid"},
      {Form::Android, [](TrackingSettings& s) { s.appIdAndroid.pop_back(); }, "trackingAppIdAndroid"},
      {Form::Android, [](TrackingSettings& s) { s.keyAndroid.back() = 'g'; }, "trackingKeyAndroid"},
      {Form::Android, [](TrackingSettings& s) { s.keyAndroid += "#"; }, "trackingKeyAndroid"},
      {Form::Ios, [](TrackingSettings& s) { s.keyIos = s.keyIos.substr(0, 31) + " "; }, "trackingKeyIos"},
      {Form::Ios, [](TrackingSettings& s) { s.storeId += "&ssk=x"; }, "storeId"},
  };
  for (const auto& c : cases) {
    TrackingSettings settings = settingsFor(hp);
    c.change(settings);
    // The trace shows the setting's name and the host, which is enough to tell the rows apart
    // without printing a key.
    SCOPED_TRACE(c.named + " " + settings.host);
    EXPECT_FALSE(sendTracking(http, log, c.form, settings));
    EXPECT_EQ(http.pending(), 0u);
    const auto lines = log.drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("nothing sent"), std::string::npos) << lines[0];
    // Both the altered and the original keys are looked for, since a shortened or changed key
    // would not match the original text.
    for (const auto& value : {settings.keyAndroid, settings.keyIos, androidKey, iosKey}) {
      EXPECT_EQ(lines[0].find(value), std::string::npos) << lines[0];
    }
  }
  EXPECT_TRUE(http.drainRecords().empty());
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(TrackingTest, HostsOfEveryAcceptedFormAreSentTo) {
  LoopbackServer server;
  const std::string port = server.hostPort().substr(server.hostPort().rfind(':') + 1);
  // Both names lead to the same server, which is why it has received two requests in the end.
  for (const std::string& h : std::vector<std::string>{"127.0.0.1:" + port, "localhost:" + port}) {
    SCOPED_TRACE(h);
    sendAndWait(Form::Android, settingsFor(h));
    EXPECT_EQ(log.drain(), std::vector<std::string>{"RESPONSE: ok"});
  }
  EXPECT_EQ(server.received().size(), 2u);
  expectNoKeyAnywhere();
}

TEST_F(TrackingTest, DeviceIdThatWouldChangeTheUrlIsRefused) {
  LoopbackServer server;
  // The id is placed unescaped between "<" and ">" in the query. A ">" would close it early, "&"
  // would start another parameter, and a space or newline would break the request line; empty and
  // non-ASCII ids are refused as well.
  for (const std::string id : {"", "a b", "x>y", "1&ssk=stolen", "a/b", "id\n", "\xc3\xa9", "<x>"}) {
    SCOPED_TRACE(id);
    TrackingSettings settings = settingsFor(server.hostPort());
    settings.deviceId = id;
    EXPECT_FALSE(sendTracking(http, log, Form::Android, settings));
    EXPECT_EQ(http.pending(), 0u);
    EXPECT_EQ(log.drain().size(), 1u);
  }
  EXPECT_TRUE(http.drainRecords().empty());
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
}  // namespace zorbel::services

// Tests of the HTTP client against a loopback peer.
#include "engine/http/http_client.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/http/loopback_server.hpp"

namespace zorbel::engine {
namespace {

using test::LoopbackServer;
using test::pollUntil;
using test::RefusingPort;

// Runs the HTTP client against a small server on the same machine and checks what is sent, what
// comes back and when callbacks run. A request is only started by request(); its result, good or
// bad, is delivered later from poll(), so the tests poll until a condition holds. Failures arrive
// through the same callback as answers, marked by isError. The last tests cover destroying the
// client with work outstanding and hiding secrets in records, errors and log lines.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() { log.setSink({}); }

  // Starts one request and polls until its callback has run.
  HttpResponse fetch(const std::string& url, const std::string& method = "POST") {
    // A list instead of a single response, so that a callback run twice shows up in the size
    // check.
    std::vector<HttpResponse> got;
    client.request(url, method, [&](const HttpResponse& response) { got.push_back(response); });
    EXPECT_TRUE(pollUntil(client, [&] { return !got.empty(); }));
    EXPECT_EQ(got.size(), 1u);
    // If polling gave up, an empty response is returned instead of reading the front of an empty
    // list; the failure is already recorded above.
    return got.empty() ? HttpResponse{} : got.front();
  }

  // Must stay above client, which is built from it: members are constructed in this order and
  // destroyed in reverse, so the log outlives the client.
  Log log;
  HttpClient client{log};
};

// The target must reach the server byte for byte, and a POST without a body must not claim to have
// one.
TEST_F(HttpClientTest, EmptyPostArrivesWithRawQueryAndNoBodyOrBodyHeaders) {
  LoopbackServer server;
  const std::string target = "/redeem_android.php?uuid=<ab-12.x_y>&appid=0f1e&ssk=9a8b";

  const HttpResponse response = fetch(server.url(target));

  ASSERT_FALSE(response.isError) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "ok");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  const auto& request = received.front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, target);  // "<" and ">" not escaped
  EXPECT_EQ(request.body, "");
  const auto length = request.header("Content-Length");
  // The message dereferences length only when the check fails, and it can fail only if the header
  // is present.
  EXPECT_TRUE(!length || *length == "0") << *length;
  EXPECT_FALSE(request.header("Expect"));
  EXPECT_FALSE(request.header("Content-Type"));
  EXPECT_FALSE(request.header("Transfer-Encoding"));
  EXPECT_EQ(request.header("Host"), server.hostPort());
}

TEST_F(HttpClientTest, StatusHeadersAndBodyReachTheCallbackUnchanged) {
  // The length is spelled out because the text holds a NUL, where a plain C string would end. The
  // 20 bytes are 6 for "first" and its newline, 7 for "second" and the NUL, and 7 for "third" and
  // its line end.
  const std::string body("first\nsecond\0third\r\n", 20);
  LoopbackServer server(LoopbackServer::Mode::Answer, test::httpAnswer(201, body, "X-Zorbel: yes\r\n"));

  const HttpResponse response = fetch(server.url("/a?b=c"), "GET");

  ASSERT_FALSE(response.isError) << response.error;
  EXPECT_EQ(response.status, 201);
  EXPECT_NE(response.headers.find("X-Zorbel: yes\r\n"), std::string::npos) << response.headers;
  EXPECT_EQ(response.body, body);
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received().front().method, "GET");
}

// isError means that no usable answer came. A 503 is a complete answer, so the caller has to look
// at status as well.
TEST_F(HttpClientTest, HttpErrorStatusIsAnAnswerNotAFailure) {
  LoopbackServer server(LoopbackServer::Mode::Answer, test::httpAnswer(503, "busy"));
  const HttpResponse response = fetch(server.url("/"));
  EXPECT_FALSE(response.isError);
  EXPECT_EQ(response.status, 503);
  EXPECT_EQ(response.body, "busy");
}

TEST_F(HttpClientTest, RedirectIsReportedNotFollowed) {
  LoopbackServer server(LoopbackServer::Mode::Answer,
                        test::httpAnswer(302, "", "Location: /elsewhere\r\n"));
  const HttpResponse response = fetch(server.url("/first"));
  EXPECT_FALSE(response.isError);
  EXPECT_EQ(response.status, 302);
  // The Location is a path on this same server, so following it would have made a second request
  // here.
  EXPECT_EQ(server.received().size(), 1u);
}

// Bad input is reported like a failed connection: the callback gets an error text, status 0 and an
// empty body, and request() itself gives no sign.
TEST_F(HttpClientTest, RequestsThatCannotSucceedFailThroughTheCallback) {
  RefusingPort refusing;
  LoopbackServer server;
  struct Case {
    const char* name;
    std::string url;
    std::string method;
  };
  // The NUL and method cases point at the running server, so the count of 0 connections below
  // proves they were turned down before connecting. Cut at the NUL, that URL would have been a
  // valid "/a".
  const std::vector<Case> cases = {
      {"refused connection", "http://" + refusing.hostPort() + "/x", "POST"},
      {"space in the URL", "http://127.0.0.1/a b", "POST"},
      {"not a URL", "::::", "POST"},
      {"file scheme", "file:///etc/hostname", "GET"},
      {"ftp scheme", "ftp://127.0.0.1/", "GET"},
      {"NUL inside the URL", server.url("/a") + std::string(1, '\0') + "b", "POST"},
      {"unknown method", server.url("/a"), "BREW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse response = fetch(c.url, c.method);
    EXPECT_TRUE(response.isError);
    EXPECT_FALSE(response.error.empty());
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "");
  }
  EXPECT_EQ(server.connections(), 0);
  EXPECT_EQ(client.pending(), 0u);
}

TEST_F(HttpClientTest, CallbackRunsOnlyFromPollAndExactlyOnce) {
  LoopbackServer server;
  int answered = 0;
  int failed = 0;
  client.request(server.url("/ok"), "POST", [&](const HttpResponse&) { ++answered; });
  client.request("http://127.0.0.1/bad url", "POST", [&](const HttpResponse&) { ++failed; });
  // The malformed URL counts as pending too: its failure is already certain but waits for poll()
  // like any other result.
  EXPECT_EQ(client.pending(), 2u);
  EXPECT_EQ(answered + failed, 0);

  // The peer answers while nobody polls: nothing may run behind the caller's back.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answered + failed, 0);

  ASSERT_TRUE(pollUntil(client, [&] { return answered == 1 && failed == 1; }));
  // Further polling gives a wrongly kept request the chance to call back a second time.
  for (int i = 0; i < 20; ++i) client.poll();
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(client.pending(), 0u);
}

TEST_F(HttpClientTest, SilentPeerGivesAnErrorAfterTheTimeOut) {
  LoopbackServer server(LoopbackServer::Mode::Silent);
  // Shortened so that the test need not wait for the usual limits.
  client.setTimeouts(300, 300);
  const HttpResponse response = fetch(server.url("/wait"));
  EXPECT_TRUE(response.isError);
  EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
  EXPECT_EQ(server.received().size(), 1u);  // it got there; only the answer never came
}

TEST_F(HttpClientTest, GarbageAnswerEndsTheRequestOnce) {
  LoopbackServer server(LoopbackServer::Mode::Garbage);
  int calls = 0;
  // Whether garbage counts as an error is left open. The test asks only for one call and, if it is
  // an error, for a text that explains it.
  client.request(server.url("/"), "POST", [&](const HttpResponse& response) {
    ++calls;
    if (response.isError) {
      EXPECT_FALSE(response.error.empty());
    }
  });
  ASSERT_TRUE(pollUntil(client, [&] { return calls > 0; }));
  for (int i = 0; i < 20; ++i) client.poll();
  EXPECT_EQ(calls, 1);
}

// The body is one byte over the limit. It is dropped whole, so a caller never gets a cut-off body
// that looks complete.
TEST_F(HttpClientTest, OversizedBodyFailsTheRequest) {
  LoopbackServer server(LoopbackServer::Mode::Answer,
                        test::httpAnswer(200, std::string(HttpClient::maxBodyBytes + 1, 'z')));
  const HttpResponse response = fetch(server.url("/big"));
  EXPECT_TRUE(response.isError);
  EXPECT_EQ(response.body, "");
  EXPECT_NE(response.error.find("too large"), std::string::npos) << response.error;
}

TEST_F(HttpClientTest, CallbackMayStartAnotherRequest) {
  LoopbackServer server;
  std::vector<std::string> bodies;
  // The second request is made while poll() is still delivering the first, so the client must
  // allow its list of requests to grow during a callback.
  client.request(server.url("/one"), "POST", [&](const HttpResponse& first) {
    bodies.push_back(first.body);
    client.request(server.url("/two"), "POST", [&](const HttpResponse& second) { bodies.push_back(second.body); });
  });
  ASSERT_TRUE(pollUntil(client, [&] { return bodies.size() == 2; }));
  ASSERT_EQ(server.received().size(), 2u);
  EXPECT_EQ(server.received()[1].target, "/two");
}

// Destroying the client drops its requests silently, both the one waiting on the network and the
// one whose failure has yet to be delivered.
TEST(HttpClientLifetime, DestroyedClientRunsNoCallback) {
  Log log;
  log.setSink({});
  LoopbackServer server(LoopbackServer::Mode::Silent);
  int calls = 0;
  {
    HttpClient client(log);
    client.request(server.url("/in-flight"), "POST", [&](const HttpResponse&) { ++calls; });
    client.request("http://127.0.0.1/bad url", "POST", [&](const HttpResponse&) { ++calls; });
    // Waiting for the server to receive the first request makes sure it is really under way. The
    // same polling delivers the failure of the second, hence the 1 below.
    ASSERT_TRUE(pollUntil(client, [&] { return !server.received().empty(); }));
    EXPECT_EQ(calls, 1);  // the refused URL; the silent peer keeps the other in flight
    // Nothing polls after this, so its failure is still undelivered when the block ends and the
    // client goes.
    client.request("http://127.0.0.1/another bad url", "POST", [&](const HttpResponse&) { ++calls; });
  }
  EXPECT_EQ(calls, 1);
}

TEST(HttpClientLifetime, CallbackThatDestroysTheClientEndsTheBatch) {
  Log log;
  log.setSink({});
  // Held in an optional so that a callback can destroy the client in the middle of its own poll().
  std::optional<HttpClient> client(std::in_place, log);
  int calls = 0;
  // No callback runs before poll(), so all three failures are waiting together. The first callback
  // resets the client, and the other two must then be dropped.
  for (int i = 0; i < 3; ++i) {
    client->request("http://127.0.0.1/bad url", "GET", [&](const HttpResponse&) {
      ++calls;
      client.reset();
    });
  }
  client->poll();
  EXPECT_FALSE(client.has_value());
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, RecordsListEveryRequestOnceWithSecretsMasked) {
  RefusingPort refusing;
  const std::string port = std::to_string(refusing.port());
  client.addSecret("s3cr3t");
  // An empty callback is accepted; the request is still sent and recorded.
  client.request("http://" + refusing.hostPort() + "/p?ssk=s3cr3t", "POST", {});
  // The secret stands twice in a row, and the pair is masked by a single "***".
  client.request("http://127.0.0.1/q?k=s3cr3ts3cr3t&n=1", "GET", {});
  client.addSecret(port);  // added after the request, still hidden in what is reported

  // Both records are there before any poll, and draining hands them over once.
  const auto records = client.drainRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].method, "POST");
  EXPECT_EQ(records[0].url, "http://127.0.0.1:***/p?ssk=***");
  EXPECT_EQ(records[1].method, "GET");
  EXPECT_EQ(records[1].url, "http://127.0.0.1/q?k=***&n=1");
  EXPECT_TRUE(client.drainRecords().empty());

  // curl names the port it could not reach: the port is a secret here, so it must not show.
  std::vector<std::string> errors;
  client.request("http://" + refusing.hostPort() + "/p?ssk=s3cr3t", "POST",
                 [&](const HttpResponse& response) { errors.push_back(response.error); });
  // Waits for the two earlier requests as well, so the log lines checked below cover all three.
  ASSERT_TRUE(pollUntil(client, [&] { return client.pending() == 0; }));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].empty());
  EXPECT_EQ(errors[0].find(port), std::string::npos) << errors[0];
  for (const auto& line : log.history()) {
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    EXPECT_EQ(line.find(port), std::string::npos) << line;
  }
}

// Matches that overlap or touch are joined and replaced by one "***". In "abcdefxyz" the secrets
// cover places 0 to 5 and 3 to 8, so the whole text goes; replacing them one after the other would
// leave "xyz". In "abcdeabcdef!" only the full match is hidden, and the partial one before it
// stays.
TEST_F(HttpClientTest, MaskHidesEveryPieceOfEverySecret) {
  client.addSecret("abcdef");
  client.addSecret("defxyz");
  client.addSecret("");  // an empty secret would match everywhere; it is ignored
  struct Case {
    std::string text;
    std::string masked;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"nothing here", "nothing here"},
      {"abcdef", "***"},
      {"x=abcdef&y=defxyz", "x=***&y=***"},
      {"abcdefxyz", "***"},  // overlapping secrets leave no tail behind
      {"abcdeabcdef!", "abcde***!"},
      {"abcdefabcdef", "***"},
  };
  for (const auto& c : cases) EXPECT_EQ(client.mask(c.text), c.masked) << c.text;
}

}  // namespace
}  // namespace zorbel::engine

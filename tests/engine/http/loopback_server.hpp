// A tiny HTTP peer on 127.0.0.1 for the HTTP client's tests.
#pragma once
// A tiny HTTP peer on 127.0.0.1 for tests: it keeps what each request carried and answers
// as told, or not at all, or with bytes that are not HTTP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorbel::test {

// Runs a TCP listener on a background thread, so that HTTP client tests can talk to a real socket
// and then look at what arrived. The constructor binds, listens and starts the thread before it
// returns, so the port is usable at once. The thread takes one connection at a time, reads one
// request from it, stores the parsed request under the mutex, and then answers, sends garbage or
// holds the connection open, as the mode says. Tests read the stored requests as copies. Beside
// the server stand a helper that drives a client until a condition holds and a port that refuses
// connections.
struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query, exactly as they arrived
  std::string requestLine;
  std::vector<std::string> headerLines;
  std::string body;

  // The value of the first header of that name (any case), if it came.
  std::optional<std::string> header(const std::string& name) const {
    for (const auto& line : headerLines) {
      const auto colon = line.find(':');
      // A colon at another position means a name of another length, so this test also keeps
      // name[i] in range below.
      if (colon == std::string::npos || colon != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < colon; ++i) {
        same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                           std::tolower(static_cast<unsigned char>(name[i]));
      }
      if (!same) continue;
      auto value = line.substr(colon + 1);
      // An empty or all-space value gives npos here, and erase(0, npos) then leaves an empty
      // string.
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
    return std::nullopt;
  }
};

// Makes a raw HTTP/1.1 answer with the given status, extra header lines and body.
inline std::string httpAnswer(int status, const std::string& body, const std::string& extraHeaders = "") {
  // A body of "ok" announces Content-Length: 2. Each extra header line must bring its own \r\n,
  // because the blank line that ends the head follows directly.
  return "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

class LoopbackServer {
 public:
  enum class Mode { Answer, Silent, Garbage };

  explicit LoopbackServer(Mode mode = Mode::Answer, std::string answer = httpAnswer(200, "ok"))
      : mode_(mode), answer_(std::move(answer)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below, so servers in
    // parallel tests don't collide.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listenFd_);
      throw std::runtime_error("bind/listen");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when the socket and port are ready; a constructor that throws earlier leaves
    // no thread to join.
    thread_ = std::thread([this] { run(); });
  }

  ~LoopbackServer() {
    // The flag must be set before the join, or run() would never leave its loop. The descriptors
    // are closed only afterwards, because the thread uses them until it ends.
    stop_ = true;
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listenFd_);
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& target) const { return "http://" + hostPort() + target; }

  std::vector<ReceivedRequest> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Counted at accept, before the request is read, so it can run ahead of received().size().
  int connections() const { return connections_; }

 private:
  void run() {
    while (!stop_) {
      pollfd waiting{listenFd_, POLLIN, 0};
      // The 20 ms timeout bounds how long an idle server takes to notice stop_.
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      serve(fd);
    }
  }

  // Reads up to the end of the headers and the body Content-Length announces, for at most 5 s.
  std::string readRequest(int fd) {
    std::string data;
    // npos means that the end of the headers hasn't been seen yet.
    std::size_t wanted = std::string::npos;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stop_ && std::chrono::steady_clock::now() < until) {
      const auto end = data.find("\r\n\r\n");
      if (end != std::string::npos && wanted == std::string::npos) {
        // The total byte count to wait for: a head of 40 bytes with Content-Length: 5 gives 40 + 4
        // + 5 = 49.
        wanted = end + 4 + contentLength(data.substr(0, end));
      }
      if (wanted != std::string::npos && data.size() >= wanted) break;
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      // The peer closed or the read failed; what came so far is still returned and recorded.
      if (got <= 0) break;
      data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
  }

  static std::size_t contentLength(const std::string& head) {
    ReceivedRequest parsed;
    parseHead(head, parsed);
    const auto value = parsed.header("Content-Length");
    return value ? std::stoul(*value) : 0;
  }

  static void parseHead(const std::string& head, ReceivedRequest& out) {
    std::size_t at = 0;
    bool first = true;
    // With <= even an empty head gets one pass. At the last line, end is head.size(), so the step
    // of 2 ends the loop.
    while (at <= head.size()) {
      auto end = head.find("\r\n", at);
      if (end == std::string::npos) end = head.size();
      const auto line = head.substr(at, end - at);
      if (first) {
        out.requestLine = line;
        const auto space = line.find(' ');
        const auto second = line.find(' ', space + 1);
        out.method = line.substr(0, space);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives 6 characters from
        // index 4. Without a second space the length wraps to a huge value and substr stops at the
        // end of the line.
        if (space != std::string::npos) out.target = line.substr(space + 1, second - space - 1);
        first = false;
      } else if (!line.empty()) {
        out.headerLines.push_back(line);
      }
      at = end + 2;
    }
  }

  void serve(int fd) {
    const std::string data = readRequest(fd);
    ReceivedRequest request;
    const auto end = data.find("\r\n\r\n");
    parseHead(data.substr(0, end), request);
    if (end != std::string::npos) request.body = data.substr(end + 4);
    {
      std::lock_guard lock(mutex_);
      // Stored before the reply goes out, so a client that has its answer will find its request in
      // received().
      received_.push_back(std::move(request));
    }
    if (mode_ == Mode::Silent) {
      held_.push_back(fd);
      return;
    }
    static constexpr char garbage[] = "\x01\x02\xff not a protocol\0\r\n\r\nzz";
    // The explicit length keeps the zero byte inside the garbage and drops only the literal's
    // terminator.
    const std::string reply = mode_ == Mode::Garbage ? std::string(garbage, sizeof garbage - 1) : answer_;
    std::size_t sent = 0;
    while (sent < reply.size()) {
      // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a closed peer
      // into an error return instead of a SIGPIPE that would end the test process.
      const ssize_t put = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) break;
      sent += static_cast<std::size_t>(put);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  Mode mode_;
  std::string answer_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> received_;
  std::vector<int> held_;  // silent mode: connections kept open and never answered
  std::thread thread_;
};

// Polls until the condition holds, sleeping a little between polls; false after the limit.
template <class Client, class Condition>
bool pollUntil(Client& client, Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock and before the first poll, so one that already holds
  // returns true without touching the client.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    client.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A loopback port that is bound but not listening, so a connection to it is refused.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("bind");
    }
    port_ = ntohs(address.sin_port);
  }
  // The socket stays bound for the object's whole life, which keeps the port from being handed to
  // a listener meanwhile.
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace zorbel::test

// Asynchronous HTTP requests with completion on the event thread.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.hpp"

namespace zorbel::engine {

struct HttpResponse {
  bool isError = false;  // the transfer failed; status, headers and body are then empty
  long status = 0;
  std::string headers;  // the raw header lines of the response, CRLF included
  std::string body;
  std::string error;  // what went wrong, with every secret masked
};

// Asynchronous HTTP on the event thread: requests proceed while the loop runs and
// their callbacks run from poll(), so nothing here ever waits on the network.
class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse&)>;

  struct Record {
    std::string method;
    std::string url;  // with every secret value replaced by "***"
  };

  // The log receives the client's own failures (libcurl unusable); never a secret.
  explicit HttpClient(Log& log);
  // Aborts what is in flight; no callback runs after this, not even one of a poll() under way.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET, HEAD or POST (POST without a body); never blocks. The callback runs
  // once, later, from poll(), also when the request cannot even be started.
  void request(std::string url, std::string method, Callback done);

  // Drives the transfers without waiting and runs the callbacks of finished requests.
  void poll();

  // Requests whose callback has not been started yet.
  std::size_t pending() const;

  // A value that must never appear in what this client records, reports or logs.
  void addSecret(std::string value);

  // The text with every secret value replaced by "***".
  std::string mask(std::string_view text) const;

  // The requests started since the previous drain, oldest first.
  std::vector<Record> drainRecords();

  // Time-outs for requests started from now on: connecting, and the whole request.
  void setTimeouts(long connectMs, long totalMs);

  // Largest response body accepted; a longer one fails the request.
  static constexpr std::size_t maxBodyBytes = 1024 * 1024;

 private:
  struct Transfer;
  struct Finished {
    Callback done;
    HttpResponse response;
  };
  struct MultiDeleter {
    void operator()(void* multi) const;
  };
  struct ListDeleter {
    void operator()(void* list) const;
  };

  void fail(Callback done, std::string error);
  // Loads libcurl and makes the transfer set on first use; false (said once) when it cannot.
  bool ready();
  void collectFinished();

  Log& log_;
  std::unique_ptr<void, ListDeleter> headerList_;
  std::unique_ptr<void, MultiDeleter> multi_;
  std::map<void*, std::unique_ptr<Transfer>> transfers_;  // by easy handle
  std::vector<Finished> finished_;
  std::vector<std::string> secrets_;
  std::vector<Record> records_;
  long connectMs_ = 5000;
  long totalMs_ = 15000;
  bool reportedPerformError_ = false;
  bool triedCurl_ = false;
  // Lets poll() notice that a callback destroyed this client.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace zorbel::engine

// Asynchronous HTTP over libcurl's multi interface, polled on the event thread.
#include "engine/http/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <utility>

#include "engine/http/curl_library.hpp"

namespace zorbel::engine {

namespace {

// Runs HTTP requests side by side through libcurl's multi interface, without waiting for the
// network. A request is recorded, set up as an easy handle and kept in transfers_; poll() drives
// the handles, moves the completed ones to finished_ and then runs their callbacks. A request that
// cannot start goes straight to finished_, so its callback also comes from poll(), which must be
// called repeatedly for anything to proceed. Secrets are masked as errors and records leave the
// client.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

}  // namespace

// libcurl keeps raw pointers to this object and its error buffer, so it stays at one heap address
// and only its unique_ptr is moved.
struct HttpClient::Transfer {
  EasyHandle easy;
  Callback done;
  HttpResponse response;
  bool bodyTooLarge = false;
  std::array<char, CURL_ERROR_SIZE> errorText{};

  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    // Tested before appending, so the body never passes the limit: with 1,048,000 bytes held, 576
    // more just fit and 577 end the transfer.
    if (transfer.response.body.size() + bytes > maxBodyBytes) {
      transfer.bodyTooLarge = true;
      return 0;  // makes libcurl end the transfer with a write error
    }
    transfer.response.body.append(data, bytes);
    return bytes;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    // Headers have the same limit but set no flag, so the error then reported is libcurl's own
    // text.
    if (transfer.response.headers.size() + bytes > maxBodyBytes) return 0;
    transfer.response.headers.append(data, bytes);
    return bytes;
  }
};

void HttpClient::MultiDeleter::operator()(void* multi) const {
  curl().multi_cleanup(static_cast<CURLM*>(multi));
}

void HttpClient::ListDeleter::operator()(void* list) const {
  curl().slist_free_all(static_cast<curl_slist*>(list));
}

HttpClient::HttpClient(Log& log) : log_(log) {}

bool HttpClient::ready() {
  // Loading is tried once; after that the answer is whether the transfer set exists, so a failure
  // lasts for this client's life.
  if (triedCurl_) return multi_ != nullptr;
  triedCurl_ = true;
  const Curl& c = curl();
  if (!c.ok) {
    log_.line("http: " + c.error + "; every request will fail");
    return false;
  }
  multi_.reset(c.multi_init());
  if (!multi_) {
    log_.line("http: libcurl could not make a transfer set; every request will fail");
    return false;
  }
  // An empty POST needs no body description and no wait for "100 Continue".
  curl_slist* list = c.slist_append(nullptr, "Expect:");
  // A header name with nothing after its colon tells libcurl to leave that header out. Appending
  // to an existing list keeps its head, so headerList_ still owns both entries. Without a list,
  // POSTs are sent with libcurl's usual headers.
  if (list != nullptr) {
    headerList_.reset(list);
    static_cast<void>(c.slist_append(list, "Content-Type:"));  // on failure the list stays as it was
  }
  return true;
}

HttpClient::~HttpClient() {
  for (auto& [easy, transfer] : transfers_) {
    // An easy handle must leave the multi handle before it is cleaned up.
    curl().multi_remove_handle(static_cast<CURLM*>(multi_.get()), transfer->easy.get());
  }
  transfers_.clear();  // easy handles go before the multi handle and the header list
}

// Queues the failure instead of calling back at once, so a caller never sees its callback run
// inside request().
void HttpClient::fail(Callback done, std::string error) {
  Finished finished{std::move(done), {}};
  finished.response.isError = true;
  finished.response.error = std::move(error);
  finished_.push_back(std::move(finished));
}

void HttpClient::request(std::string url, std::string method, Callback done) {
  // Recorded before any check, so refused requests show up in drainRecords() too.
  records_.push_back({method, url});

  if (!ready()) return fail(std::move(done), "http: libcurl is not available");
  // c_str() would end at the NUL, and libcurl would fetch a shorter URL than the one recorded.
  if (url.find('\0') != std::string::npos) return fail(std::move(done), "http: URL contains a NUL byte");
  if (method != "GET" && method != "HEAD" && method != "POST") {
    return fail(std::move(done), "http: unsupported method");
  }

  auto transfer = std::make_unique<Transfer>();
  transfer->done = std::move(done);
  const Curl& c = curl();
  transfer->easy.reset(c.easy_init());
  CURL* easy = transfer->easy.get();
  if (easy == nullptr) return fail(std::move(transfer->done), "http: libcurl could not make a transfer");

  bool ok = true;
  // After the first refused option the rest are skipped. The value keeps its own type because
  // easy_setopt is variadic: number options must be passed as long, hence 0L and 1L.
  auto set = [&](CURLoption option, auto value) { ok = ok && c.easy_setopt(easy, option, value) == CURLE_OK; };
  set(CURLOPT_ERRORBUFFER, transfer->errorText.data());
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, connectMs_);
  set(CURLOPT_TIMEOUT_MS, totalMs_);
  set(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(transfer.get()));
  set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(transfer.get()));
  if (method == "POST") {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDS, "");
    set(CURLOPT_POSTFIELDSIZE, 0L);
    // libcurl does not copy the list, and all POSTs share it, so it must outlive every transfer.
    if (headerList_) set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headerList_.get()));
  } else if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  // The transfer is not yet in the multi handle, so destroying it on return is enough.
  if (!ok) return fail(std::move(transfer->done), "http: libcurl refused the request's options");

  const CURLMcode added = c.multi_add_handle(static_cast<CURLM*>(multi_.get()), easy);
  if (added != CURLM_OK) {
    return fail(std::move(transfer->done), std::string("http: ") + c.multi_strerror(added));
  }
  // Keyed by the easy handle because that is what libcurl's completion message carries.
  transfers_.emplace(easy, std::move(transfer));
}

void HttpClient::collectFinished() {
  const Curl& c = curl();
  auto* multi = static_cast<CURLM*>(multi_.get());
  int running = 0;
  const CURLMcode performed = c.multi_perform(multi, &running);
  if (performed != CURLM_OK && !reportedPerformError_) {
    reportedPerformError_ = true;  // once: this would repeat every frame
    log_.line(std::string("http: libcurl failed to drive the transfers: ") + c.multi_strerror(performed));
  }
  int queued = 0;
  while (CURLMsg* message = c.multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto found = transfers_.find(message->easy_handle);
    if (found == transfers_.end()) continue;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    c.multi_remove_handle(multi, transfer->easy.get());

    const CURLcode result = message->data.result;
    Finished finished{std::move(transfer->done), std::move(transfer->response)};
    if (result != CURLE_OK) {
      // The client's own reason comes first, then the detail in the error buffer, then libcurl's
      // general text for the code.
      std::string why = transfer->bodyTooLarge ? "response body too large" : transfer->errorText.data();
      if (why.empty()) why = c.easy_strerror(result);
      // Drops whatever headers and body arrived before the failure.
      finished.response = HttpResponse{};
      finished.response.isError = true;
      finished.response.error = std::move(why);
    } else {
      // An HTTP error status is still a completed transfer: a 404 arrives with isError false and
      // status 404.
      c.easy_getinfo(transfer->easy.get(), CURLINFO_RESPONSE_CODE, &finished.response.status);
    }
    finished_.push_back(std::move(finished));
  }
}

void HttpClient::poll() {
  // Without libcurl there is no multi handle, but the failures queued by request() are still
  // delivered below.
  if (multi_ && !transfers_.empty()) collectFinished();
  if (finished_.empty()) return;

  // Callbacks may start requests or destroy this client, so they run from a batch of our own.
  std::vector<Finished> batch;
  batch.swap(finished_);
  // Expires when a callback destroys the client; the loop then returns before touching a member. A
  // request that fails inside a callback lands in the new finished_ and waits for the next poll().
  std::weak_ptr<int> life = life_;
  for (auto& finished : batch) {
    if (life.expired()) return;
    // Masked at delivery, so a secret added after the failure is hidden as well.
    finished.response.error = mask(finished.response.error);
    if (finished.done) finished.done(finished.response);
  }
}

std::size_t HttpClient::pending() const { return transfers_.size() + finished_.size(); }

void HttpClient::addSecret(std::string value) {
  if (value.empty()) return;
  if (std::find(secrets_.begin(), secrets_.end(), value) == secrets_.end()) secrets_.push_back(std::move(value));
}

std::string HttpClient::mask(std::string_view text) const {
  // Every byte of every occurrence is covered first, so overlapping secrets leave no piece behind.
  std::vector<bool> covered(text.size(), false);
  for (const auto& secret : secrets_) {
    // Searching on from the next byte, not from the end of the match, finds overlaps: the secret
    // "aa" covers all of "aaa".
    for (auto at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1)) {
      std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(at), secret.size(), true);
    }
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!covered[at]) {
      out += text[at];
    } else if (at == 0 || !covered[at - 1]) {
      // Written once per covered run, so with secrets "ab" and "cd" the text "xabcdy" becomes
      // "x***y".
      out += "***";
    }
  }
  return out;
}

std::vector<HttpClient::Record> HttpClient::drainRecords() {
  std::vector<Record> out;
  out.swap(records_);
  for (auto& record : out) record.url = mask(record.url);  // also hides secrets added after the request
  return out;
}

void HttpClient::setTimeouts(long connectMs, long totalMs) {
  // At least 1 ms, because libcurl takes 0 as its default connect time-out and, for the whole
  // request, as no limit.
  connectMs_ = std::max(1L, connectMs);
  totalMs_ = std::max(1L, totalMs);
}

}  // namespace zorbel::engine

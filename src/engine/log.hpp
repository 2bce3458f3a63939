#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::engine {

// The diagnostic console. Every line goes to the sink at once and is kept until
// drained, so the automation can report what was printed since the last `state`.
class Log {
 public:
  using Sink = std::function<void(std::string_view)>;

  // Replaces where lines go (stderr by default: stdout is for what a command asked for); an empty sink keeps lines only.
  void setSink(Sink sink) { sink_ = std::move(sink); }

  // One diagnostic line, without its newline.
  void line(std::string_view text);

  // The lines printed since the previous drain, oldest first.
  std::vector<std::string> drain();

  // Every line of the run so far, for tests.
  const std::vector<std::string>& history() const { return history_; }

 private:
  Sink sink_ = defaultSink();
  std::vector<std::string> pending_;
  std::vector<std::string> history_;
  static Sink defaultSink();
};

}  // namespace zorbel::engine

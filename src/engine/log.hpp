// The diagnostic console: every line to a sink, the recent ones kept for tests and `state`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::engine {

// The diagnostic console. Every line goes to the sink at once; the last kKeptLines are kept,
// and, unless turned off, the lines since the last drain, so the automation can report what
// was printed since the last `state`. A long run holds a bounded number of lines.
class Log {
 public:
  using Sink = std::function<void(std::string_view)>;

  // About 14k lines are an hour of real play: this keeps the last minutes of it.
  static constexpr std::size_t kKeptLines = 4096;

  // Replaces where lines go (stderr by default: stdout is for what a command asked for); an empty sink keeps lines only.
  void setSink(Sink sink) { sink_ = std::move(sink); }

  // One diagnostic line, without its newline.
  void line(std::string_view text);

  // The lines printed since the previous drain, oldest first; at most kKeptLines, the
  // oldest dropped first when nobody drained for that long.
  std::vector<std::string> drain();

  // Whether lines are kept for drain(); a run where nobody drains turns it off.
  void keepForDrain(bool keep);

  // The last kKeptLines lines of the run, oldest first, for tests.
  const std::deque<std::string>& history() const { return history_; }

  // Lines printed over the whole run.
  std::uint64_t lineCount() const { return count_; }

 private:
  Sink sink_ = defaultSink();
  std::deque<std::string> pending_;
  std::deque<std::string> history_;
  std::uint64_t count_ = 0;
  bool keepPending_ = true;
  static Sink defaultSink();
};

}  // namespace zorbel::engine

// The diagnostic console.
#include "engine/log.hpp"

#include <cstdio>
#include <iterator>

namespace zorbel::engine {

namespace {

// Sends each line to the sink and then into bounded queues, a history and a pending list that
// drain empties, dropping the oldest line when a queue is full.
void keepBounded(std::deque<std::string>& lines, std::string_view text) {
  if (lines.size() >= Log::kKeptLines) lines.pop_front();
  lines.emplace_back(text);
}

}  // namespace

Log::Sink Log::defaultSink() {
  return [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  };
}

void Log::line(std::string_view text) {
  if (sink_) sink_(text);
  // Goes on rising after old lines are dropped, so it can exceed the history's size.
  ++count_;
  if (keepPending_) keepBounded(pending_, text);
  keepBounded(history_, text);
}

std::vector<std::string> Log::drain() {
  std::vector<std::string> out(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
  pending_.clear();
  return out;
}

void Log::keepForDrain(bool keep) {
  keepPending_ = keep;
  if (!keep) pending_.clear();
}

}  // namespace zorbel::engine

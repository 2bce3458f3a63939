// Records kept for automation's `state` until it reads them, bounded as the log's lines are.
#pragma once
#include <deque>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/log.hpp"

namespace zorbel::engine {

// What happened since the last read, for `state`: the newest Log::kKeptLines records, the
// oldest dropped first, so a run that nobody reads (a window run, a script that never asks)
// holds a bounded number however long it lasts.
template <class T>
class Recent {
 public:
  static constexpr std::size_t kKept = Log::kKeptLines;

  void push(T record) {
    if (items_.size() >= kKept) items_.pop_front();
    items_.push_back(std::move(record));
  }
  // The records kept, oldest first, and none kept after.
  std::vector<T> drain() {
    std::vector<T> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    return out;
  }
  // The records kept, oldest first, left in place.
  std::vector<T> peek() const { return {items_.begin(), items_.end()}; }

 private:
  std::deque<T> items_;
};

}  // namespace zorbel::engine

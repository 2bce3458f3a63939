// A growing array of slots that never moves what it holds.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace zorbel::engine {

// Slots in fixed chunks: growing never relocates a slot, so a million timers or events cost
// no copying of their callbacks, and a reference to a slot survives the slots growing.
template <class T, std::size_t kChunk = 1024>
class StableSlots {
 public:
  T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  std::size_t size() const { return size_; }
  // A new slot at the end, default-made.
  T& emplace_back() {
    if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
    return (*this)[size_++];
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace zorbel::engine

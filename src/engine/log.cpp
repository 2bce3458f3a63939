#include "engine/log.hpp"

#include <cstdio>

namespace zorbel::engine {

Log::Sink Log::defaultSink() {
  return [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  };
}

void Log::line(std::string_view text) {
  if (sink_) sink_(text);
  pending_.emplace_back(text);
  history_.emplace_back(text);
}

std::vector<std::string> Log::drain() {
  std::vector<std::string> out;
  out.swap(pending_);
  return out;
}

}  // namespace zorbel::engine

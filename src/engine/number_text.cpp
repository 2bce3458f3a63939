// The one number formatter: whole numbers in plain digits, others in their shortest exact form.
#include "engine/number_text.hpp"

#include <charconv>
#include <cmath>

namespace zorbel::engine {

std::string numberText(double v) {
  // Below 1e15 every whole double fits a long long and prints digit for digit; -0 prints "0".
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace zorbel::engine

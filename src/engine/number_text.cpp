// The one number formatter: whole numbers in plain digits, others in their shortest exact form.
#include "engine/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zorbel::engine {

std::string numberText(double v) {
  // Below 1e15 every whole double fits a long long and prints digit for digit; -0 prints "0".
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
#else
  // A library without floating-point to_chars (the browser build's): the fewest significant
  // digits that read back as the same double.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (!std::isfinite(v) || std::strtod(buf, nullptr) == v) break;
  }
  return buf;
#endif
}

}  // namespace zorbel::engine

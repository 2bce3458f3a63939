// The report's colours, and the ink that reads best on each by WCAG's relative luminance.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace zorbel::report::colours {

// A fact's status: dark blue, light yellow and a red of middle lightness part in grey print
// too; the last is the square of a fact not asked yet.
inline constexpr std::string_view kKnown = "#004488", kSlow = "#DDAA33", kMissed = "#BB5566", kNotAsked = "#f2f2f2";
inline constexpr std::array<std::string_view, 4> kStatuses{kKnown, kSlow, kMissed, kNotAsked};

inline constexpr std::string_view kBlack = "#000000", kWhite = "#ffffff";

// WCAG 2 relative luminance of a colour written #rgb or #rrggbb; a malformed one reads as black.
inline double relativeLuminance(std::string_view hex) {
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() != 4 && hex.size() != 7) return 0;
  if (hex.front() != '#') return 0;
  const bool shortForm = hex.size() == 4;
  std::array<double, 3> channel{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int hi = digit(hex[shortForm ? 1 + i : 1 + 2 * i]);
    const int lo = digit(hex[shortForm ? 1 + i : 2 + 2 * i]);
    if (hi < 0 || lo < 0) return 0;
    const double s = (hi * 16 + lo) / 255.0;
    channel[i] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
}

// WCAG contrast ratio of two colours, 1 to 21.
inline double contrastRatio(std::string_view a, std::string_view b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black or white, whichever contrasts more with the fill.
inline std::string_view inkOn(std::string_view fill) {
  return contrastRatio(fill, kBlack) >= contrastRatio(fill, kWhite) ? kBlack : kWhite;
}

}  // namespace zorbel::report::colours

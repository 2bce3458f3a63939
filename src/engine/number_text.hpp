// The one way a number is written for players and diagnostics.
#pragma once
// The one way a number is written for players and diagnostics.
#include <string>

namespace zorbel::engine {

// Whole numbers in plain digits, without a decimal point ("1234567"); any other value in the
// shortest form that reads back as the same number ("1234567.5", "1e+20", "nan", "-inf").
std::string numberText(double v);

}  // namespace zorbel::engine

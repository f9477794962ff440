#pragma once

#include "number/extended.h"
#include "number/softextended.h"

#include <optional>
#include <string_view>

/// The decimal number digits * 10^exponent, negated when `negative`, correctly rounded to the
/// extended format: to nearest with ties to even, subnormals and zeros (signed) kept. `digits`
/// holds '0' to '9' only, as many as it likes, leading and trailing zeros included. Empty when
/// the value overflows the format. Time and memory are bounded whatever the length: past the
/// digits that can change the rounding only whether one is non-zero counts.
std::optional<Extended> DecimalToExtended(bool negative, std::string_view digits,
                                          long long exponent);

/// The same in the soft type, on every target.
std::optional<SoftExtended> DecimalToSoftExtended(bool negative, std::string_view digits,
                                                  long long exponent);

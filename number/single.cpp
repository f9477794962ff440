#include "number/single.h"

#include <cmath>
#include <limits>

float RoundToSingle(Extended value)
{
#if WYRMTALLY_NATIVE_EXTENDED
    constexpr long double largest = std::numeric_limits<float>::max();
    // Halfway between the largest single and 2^128: there and beyond, rounding gives infinity
    // (the tie goes away from the odd significand of the largest single).
    constexpr long double overflow = largest + 0x1p103L;
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    const float sign = std::signbit(value) ? -1.0f : 1.0f;
    if (std::fabs(value) >= overflow)
        return sign * std::numeric_limits<float>::infinity();
    if (std::fabs(value) > largest)
        return sign * std::numeric_limits<float>::max();
    return static_cast<float>(value);
#else
    if (value.IsNaN())
        return std::numeric_limits<float>::quiet_NaN();
    return value.ToFloat();
#endif
}

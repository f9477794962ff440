#include "number/decimal.h"
#include "number/extended.h"
#include "number/single.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float largest = std::numeric_limits<float>::max();
constexpr float infinity = std::numeric_limits<float>::infinity();

Extended Read(const char* digits, long long exponent, bool negative = false)
{
    return *DecimalToExtended(negative, digits, exponent);
}

// Catches a cast that is undefined past the single range, rounding that is not to nearest, and
// subnormal singles rounded as if they had all 24 bits.
TEST(RoundToSingle, RoundsToNearestAndOverflowsToInfinity)
{
    EXPECT_EQ(RoundToSingle(Read("7", -1)), 0.7f);
    EXPECT_EQ(RoundToSingle(Read("40000001", -7)), 4.0f);
    EXPECT_EQ(RoundToSingle(Extended(-2.5f)), -2.5f);
    const Extended halfwayToInfinity = Extended(largest) + Extended(0x1p103f);
    EXPECT_EQ(RoundToSingle(halfwayToInfinity - Extended(0x1p80f)), largest);
    EXPECT_EQ(RoundToSingle(halfwayToInfinity), infinity);
    EXPECT_EQ(RoundToSingle(Read("1", 39)), infinity);
    EXPECT_EQ(RoundToSingle(Read("1", 600, true)), -infinity);
    EXPECT_EQ(RoundToSingle(Read("1", -4000)), 0.0f);
    EXPECT_TRUE(std::signbit(RoundToSingle(Extended(-0.0f))));
    // Halfway between 0 and the smallest subnormal, then between its first two multiples.
    const Extended smallest = Extended(0x1p-149f);
    EXPECT_EQ(RoundToSingle(smallest / 2), 0.0f);
    EXPECT_EQ(RoundToSingle(smallest * Extended(1.5f)), 0x1p-148f);
    EXPECT_EQ(RoundToSingle(smallest * Extended(2.5f)), 0x1p-148f);
    EXPECT_TRUE(std::isnan(RoundToSingle(Extended(infinity) - Extended(infinity))));
}

} // namespace

#include "rules/single.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float largest = std::numeric_limits<float>::max();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Catches a cast that is undefined past the single range, or rounding that is not to nearest.
TEST(RoundToSingle, RoundsToNearestAndOverflowsToInfinity)
{
    EXPECT_EQ(RoundToSingle(0.7L), 0.7f);
    EXPECT_EQ(RoundToSingle(4.0000001L), 4.0f);
    EXPECT_EQ(RoundToSingle(-2.5L), -2.5f);
    EXPECT_EQ(RoundToSingle(static_cast<long double>(largest) + 0x1p103L - 0x1p80L), largest);
    EXPECT_EQ(RoundToSingle(static_cast<long double>(largest) + 0x1p103L), infinity);
    EXPECT_EQ(RoundToSingle(1e39L), infinity);
    EXPECT_EQ(RoundToSingle(-1e600L), -infinity);
    EXPECT_EQ(RoundToSingle(1e-4000L), 0.0f);
    EXPECT_TRUE(std::signbit(RoundToSingle(-0.0L)));
}

} // namespace

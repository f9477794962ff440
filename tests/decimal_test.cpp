#include "number/decimal.h"
#include "number/extended.h"

#include <gtest/gtest.h>

#include <ios>
#include <optional>
#include <ostream>
#include <string>

namespace {

struct Reading {
    const char* name;
    bool negative;
    std::string digits;
    long long exponent;
    std::optional<ExtendedBits> value; // the x87's bits (glibc's strtold there); empty: refused
};

void PrintTo(const Reading& c, std::ostream* os)
{
    *os << c.name;
}

class DecimalReading : public testing::TestWithParam<Reading> {};

// Catches rounding that is not to nearest-even at a tie, a range that is long double's and not
// the x87's, a wrong overflow or underflow threshold, and a dropped digit that is not counted.
// On every CPU: the soft type and the x87 give these same bits.
TEST_P(DecimalReading, RoundsToNearestEven)
{
    const Reading& c = GetParam();
    const auto value = DecimalToExtended(c.negative, c.digits, c.exponent);
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
        const ExtendedBits got = Bits(*value);
        EXPECT_EQ(got, *c.value) << std::hex << got.signExponent << ":" << got.significand;
    }
}

const std::string onePlusHalfUlp =
    "10000000000000000000542101086242752217003726400434970855712890625";

INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalReading,
    testing::Values(
        // 2^64 + 1 and 2^64 + 3 lie halfway between neighbours 2 apart; just above the first.
        Reading{"TieToEvenDown", false, "18446744073709551617", 0, {{0x403f, 0x8000000000000000}}},
        Reading{"TieToEvenUp", false, "18446744073709551619", 0, {{0x403f, 0x8000000000000002}}},
        Reading{"AboveTie",
                false,
                "1844674407370955161700000000000000000000000000001",
                -29,
                {{0x403f, 0x8000000000000001}}},
        // 1 + 2^-64, exact, then with a non-zero digit a million places further on.
        Reading{"TieBelowOne", false, onePlusHalfUlp, -64, {{0x3fff, 0x8000000000000000}}},
        Reading{"FarDigitBreaksTie",
                false,
                onePlusHalfUlp + std::string(1000000, '0') + "1",
                -1000065,
                {{0x3fff, 0x8000000000000001}}},
        Reading{"LeadingZeros",
                true,
                std::string(100000, '0') + "25",
                -1,
                {{0xc000, 0xa000000000000000}}},
        Reading{"BeyondDouble", false, "1", 4932, {{0x7ffe, 0xd72cb2a95c7ef6cd}}},
        Reading{"JustBelowOverflow",
                false,
                "11897314953572317650535115897",
                4904,
                {{0x7ffe, 0xffffffffffffffff}}},
        Reading{"JustAboveOverflow", false, "11897314953572317650535115899", 4904, std::nullopt},
        Reading{"FarPastOverflow", true, "1", 4933, std::nullopt},
        Reading{"Subnormal", false, "1", -4950, {{0x0000, 0x0000000000000003}}},
        // Around half the smallest subnormal, where the reading leaves zero.
        Reading{"JustBelowHalfSmallest", false, "18225997659412373012642029668", -4979, {{0, 0}}},
        Reading{"JustAboveHalfSmallest",
                false,
                "18225997659412373012642029669",
                -4979,
                {{0x0000, 0x0000000000000001}}},
        Reading{"FarBelowSmallest", true, "1", -100000, {{0x8000, 0}}},
        Reading{"NegativeZero", true, "000", 7, {{0x8000, 0}}}),
    [](const auto& info) { return info.param.name; });

} // namespace

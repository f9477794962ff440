/*
 * Checks StrToIntOpt against two tables of UTF-16 literals: one pairs each text with the int it
 * must give, the other lists texts that must give an empty optional.
 */
#include "conversions/intconversion.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Accepted {
    // Ends the generated test's name, so it must be unique in the table and use only letters,
    // digits or underscores.
    const char* name;
    const char16_t* text;
    int value;
};

void PrintTo(const Accepted& c, std::ostream* os)
{
    *os << c.name;
}

class IntAccepted : public testing::TestWithParam<Accepted> {};

// Catches a misread sign, prefix, range end or two's-complement hexadecimal value.
TEST_P(IntAccepted, Reads)
{
    // An empty optional equals no int, so refusing "0" fails here.
    EXPECT_EQ(StrToIntOpt(GetParam().text), GetParam().value);
}

// Eight hex digits fill all 32 bits, so $FFFFFFFF reads as -1. The smallest int is a subtraction
// because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntAccepted,
    testing::Values(Accepted{"LeadingZeros", u"007", 7}, Accepted{"LeadingSpace", u" 5", 5},
                    Accepted{"PlusSign", u"+5", 5}, Accepted{"Negative", u"-12", -12},
                    Accepted{"Largest", u"2147483647", 2147483647},
                    Accepted{"Smallest", u"-2147483648", -2147483647 - 1},
                    Accepted{"Dollar", u"$ff", 255}, Accepted{"LoneX", u"X1a", 26},
                    Accepted{"ZeroX", u"  0xFF", 255},
                    Accepted{"EightHexDigitsWrap", u"$FFFFFFFF", -1},
                    Accepted{"HexSmallest", u"0x80000000", -2147483647 - 1},
                    Accepted{"Zero", u"0", 0}),
    [](const auto& info) { return info.param.name; });

class IntRefused : public testing::TestWithParam<const char16_t*> {};

// Catches text that slips through: trailing characters, overflow, tabs, misplaced signs.
TEST_P(IntRefused, Fails)
{
    EXPECT_EQ(StrToIntOpt(GetParam()), std::nullopt);
}

// 2147483648 is one past the largest int, and $123456789 has nine hex digits where eight fit. The
// last two texts are non-ASCII fives.
INSTANTIATE_TEST_SUITE_P(Texts, IntRefused,
                         testing::Values(u"", u"   ", u"5 ", u"+", u"-", u"2147483648",
                                         u"-2147483649", u"99999999999999999999", u"$", u"0x",
                                         u"$123456789", u"-$5", u"+x5", u"1.5", u"\t5", u"5x",
                                         u"00x1", u"1 2", u"\u0665", u"\uff15"));

} // namespace

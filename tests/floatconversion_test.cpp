#include "conversions/exceptions.h"
#include "conversions/floatconversion.h"

#include <gtest/gtest.h>

#include <ios>
#include <ostream>
#include <string>

namespace {

struct Accepted {
    const char* name;
    const char16_t* text;
    ExtendedBits value; // the x87's bits for the text, as glibc's strtold reads it there
};

void PrintTo(const Accepted& c, std::ostream* os)
{
    *os << c.name;
}

class FloatAccepted : public testing::TestWithParam<Accepted> {};

// Catches a refused valid text and a value that is not the correctly rounded extended one, on
// every CPU: the bits are the x87's, whatever long double is.
TEST_P(FloatAccepted, ReadsExactly)
{
    const ExtendedBits got = Bits(StrToFloat(GetParam().text, u'.'));
    EXPECT_EQ(got, GetParam().value) << std::hex << got.signExponent << ":" << got.significand;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FloatAccepted,
    testing::Values(
        Accepted{"SpacesAround", u"  2.5  ", {0x4000, 0xa000000000000000}},
        Accepted{"NoIntegerDigits", u".5", {0x3ffe, 0x8000000000000000}},
        Accepted{"NoFractionDigits", u"5.", {0x4001, 0xa000000000000000}},
        Accepted{"LonePoint", u".", {0x0000, 0}},
        Accepted{"Exponent", u"1e1", {0x4002, 0xa000000000000000}},
        Accepted{"PlusSign", u"+3", {0x4000, 0xc000000000000000}},
        Accepted{"Negative", u"-2", {0xc000, 0x8000000000000000}},
        Accepted{"EmptyExponent", u"1e", {0x3fff, 0x8000000000000000}},
        Accepted{"SignedEmptyExponent", u"1E+", {0x3fff, 0x8000000000000000}},
        Accepted{"NegativeExponent", u"1E-2", {0x3ff8, 0xa3d70a3d70a3d70a}},
        Accepted{"TenthRoundsCorrectly", u"0.1", {0x3ffb, 0xcccccccccccccccd}},
        Accepted{"ManyDigits", u"123456789012345678901234567890", {0x405f, 0xc77487fb61b9f077}},
        Accepted{"ExponentLeadingZeros", u"1e00000000003", {0x4008, 0xfa00000000000000}},
        Accepted{"ExponentAtCutOff", u"1e500", {0x467b, 0xf9b2ff649b8695d7}},
        Accepted{"LargeButExtended", u"1e600", {0x47c8, 0x8eb39714297efb28}},
        Accepted{"UnderflowsToZero", u"1e-4999", {0x0000, 0}},
        Accepted{"Subnormal", u"1e-4940", {0x0000, 0x0000000663278e62}},
        Accepted{"SignedPointExponent", u"-.e3", {0x8000, 0}},
        Accepted{"Single", u"4.0000001", {0x4001, 0x80000035afe53579}}),
    [](const auto& info) { return info.param.name; });

class FloatRefused : public testing::TestWithParam<const char16_t*> {};

// Catches text that slips through, and a refusal that does not quote the whole text.
TEST_P(FloatRefused, RaisesConvertErrorNamingTheText)
{
    const std::u16string text = GetParam();
    try {
        StrToFloat(text, u'.');
        FAIL() << "accepted " << testing::PrintToString(text);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'" + text + u"' is not a valid floating point value");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, FloatRefused,
                         testing::Values(u"", u" ", u"+", u"-", u"e5", u"1/2", u"1 2", u"abc", u"x",
                                         u"\t1", u"1\t", u"1e5000", u"1e5001", u"1e4999",
                                         u"-1e4999", u"--1", u"1..2", u"0x10", u"1,5", u"1e5e",
                                         u"\u0661", u"<b>x</b>", u"%1 %2", u"inf", u"nan"));

// Catches a separator that is fixed instead of the locale's.
TEST(FloatSeparator, FollowsTheGivenSeparator)
{
    EXPECT_EQ(StrToFloat(u"0,5", u','), Extended(0.5f));
    EXPECT_EQ(StrToFloat(u"  -1,25e1 ", u','), Extended(-12.5f));
    EXPECT_THROW(StrToFloat(u"0.5", u','), EConvertError);
}

} // namespace

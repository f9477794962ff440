#include "conversions/exceptions.h"
#include "conversions/floatconversion.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

#include <cmath>

namespace {

struct Accepted {
    const char* name;
    const char16_t* text;
    long double value;
};

void PrintTo(const Accepted& c, std::ostream* os)
{
    *os << c.name;
}

class FloatAccepted : public testing::TestWithParam<Accepted> {};

// Catches a refused valid text and a value that is not the correctly rounded extended one.
TEST_P(FloatAccepted, ReadsExactly)
{
    EXPECT_EQ(StrToFloat(QString::fromUtf16(GetParam().text), u'.'), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FloatAccepted,
    testing::Values(
        Accepted{"SpacesAround", u"  2.5  ", 2.5L}, Accepted{"NoIntegerDigits", u".5", 0.5L},
        Accepted{"NoFractionDigits", u"5.", 5.0L}, Accepted{"LonePoint", u".", 0.0L},
        Accepted{"Exponent", u"1e1", 10.0L}, Accepted{"PlusSign", u"+3", 3.0L},
        Accepted{"Negative", u"-2", -2.0L}, Accepted{"EmptyExponent", u"1e", 1.0L},
        Accepted{"SignedEmptyExponent", u"1E+", 1.0L}, Accepted{"NegativeExponent", u"1E-2", 0.01L},
        Accepted{"TenthRoundsCorrectly", u"0.1", 0.1L},
        Accepted{"ManyDigits", u"123456789012345678901234567890",
                 123456789012345678901234567890.0L},
        Accepted{"ExponentLeadingZeros", u"1e00000000003", 1000.0L},
        Accepted{"ExponentAtCutOff", u"1e500", 1e500L},
        Accepted{"LargeButExtended", u"1e600", 1e600L},
        Accepted{"UnderflowsToZero", u"1e-4999", 0.0L}, Accepted{"Subnormal", u"1e-4940", 1e-4940L},
        Accepted{"SignedPointExponent", u"-.e3", -0.0L},
        Accepted{"Single", u"4.0000001", 4.0000001L}),
    [](const auto& info) { return info.param.name; });

class FloatRefused : public testing::TestWithParam<const char16_t*> {};

// Catches text that slips through, and a refusal that does not quote the whole text.
TEST_P(FloatRefused, RaisesConvertErrorNamingTheText)
{
    const QString text = QString::fromUtf16(GetParam());
    try {
        StrToFloat(text, u'.');
        FAIL() << "accepted " << text.toStdString();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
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
    EXPECT_EQ(StrToFloat("0,5", u','), 0.5L);
    EXPECT_EQ(StrToFloat("  -1,25e1 ", u','), -12.5L);
    EXPECT_THROW(StrToFloat("0.5", u','), EConvertError);
}

} // namespace

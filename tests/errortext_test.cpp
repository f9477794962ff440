#include "conversions/errortext.h"
#include "conversions/exceptions.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

struct Case {
    const char* name;
    std::exception_ptr error;
    Abort abort;
    std::optional<std::u16string> text;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorTexts : public testing::TestWithParam<Case> {};

// Catches an abort shown from a handler or dropped at start-up, a family member read as a
// plain std::exception (its what() is UTF-8), a lost message and a wrong full-stop rule.
TEST_P(ErrorTexts, TurnEachErrorIntoItsText)
{
    EXPECT_EQ(ErrorText(GetParam().error, GetParam().abort), GetParam().text);
}

// Taking the error by value with its own type keeps EAbort an EAbort inside the pointer; a
// parameter of a base type would slice it.
std::exception_ptr Make(auto error)
{
    return std::make_exception_ptr(error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorTexts,
    testing::Values(
        Case{"AbortFromAHandlerIsSilent", Make(EAbort("quiet")), Abort::Silent, std::nullopt},
        Case{"AbortAtStartUpIsShown", Make(EAbort("Stopped")), Abort::Shown, u"Stopped."},
        Case{"ConvertErrorIsShownEitherWay", Make(EConvertError("'x' is bad")), Abort::Silent,
             u"'x' is bad."},
        Case{"OursKeepsItsWholeMessage", Make(Exception(u"\u00e9t\u00e9 \u2264 1")), Abort::Shown,
             u"\u00e9t\u00e9 \u2264 1."},
        // Every unit comes through as it was raised: U+0000 and a lone surrogate too.
        Case{"OursKeepsAnyUnit", Make(Exception(std::u16string(u"a\0\xd800z", 4))), Abort::Shown,
             std::u16string(u"a\0\xd800z.", 5)},
        Case{"StandardReadsWhatAsUtf8", Make(std::overflow_error("\xc3\xa9t\xc3\xa9")),
             Abort::Silent, u"\u00e9t\u00e9."},
        Case{"StandardNotUtf8ReadsAsReplacement", Make(std::runtime_error("\xff\xc3(")),
             Abort::Silent, u"\ufffd\ufffd("},
        Case{"StandardEndingInPunctuationIsKept", Make(std::runtime_error("Stop!")), Abort::Silent,
             u"Stop!"},
        Case{"EmptyStaysEmpty", Make(Exception("")), Abort::Silent, u""},
        Case{"AnythingElseIsUnknown", Make(42), Abort::Silent, u"An unknown error occurred."}),
    [](const auto& info) { return info.param.name; });

// Catches a what() that is not the message in UTF-8, where a library or a debugger reads it: a
// character outside ASCII, one outside the first plane, and a lone surrogate, which UTF-8
// cannot hold.
TEST(ExceptionWhat, IsTheMessageInUtf8)
{
    EXPECT_STREQ(Exception(u"\u00e9\u2264\U0001f600").what(),
                 "\xc3\xa9\xe2\x89\xa4\xf0\x9f\x98\x80");
    EXPECT_STREQ(Exception(u"a\xd800z").what(), "a\xef\xbf\xbdz");
    EXPECT_EQ(Exception("\xc3\xa9").Message(), u"\u00e9");
}

} // namespace

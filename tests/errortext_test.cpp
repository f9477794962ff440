#include "conversions/errortext.h"
#include "conversions/exceptions.h"

#include <gtest/gtest.h>

#include <QString>

#include <exception>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace {

struct Case {
    const char* name;
    std::exception_ptr error;
    Abort abort;
    std::optional<QString> text;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorTexts : public testing::TestWithParam<Case> {};

// Catches an abort shown from a handler or dropped at start-up, a family member read as a
// plain std::exception (its what() is UTF-8), a lost message and a wrong full-stop rule.
TEST_P(ErrorTexts, Match)
{
    EXPECT_EQ(ErrorText(GetParam().error, GetParam().abort), GetParam().text);
}

std::exception_ptr Make(auto error)
{
    return std::make_exception_ptr(error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorTexts,
    testing::Values(
        Case{"AbortFromAHandlerIsSilent", Make(EAbort("quiet")), Abort::Silent, std::nullopt},
        Case{"AbortAtStartUpIsShown", Make(EAbort("Stopped")), Abort::Shown, "Stopped."},
        Case{"ConvertErrorIsShownEitherWay", Make(EConvertError("'x' is bad")), Abort::Silent,
             "'x' is bad."},
        Case{"OursKeepsItsWholeMessage",
             Make(Exception(QString::fromUtf16(u"\u00e9t\u00e9 \u2264 1"))), Abort::Shown,
             QString::fromUtf16(u"\u00e9t\u00e9 \u2264 1.")},
        Case{"StandardReadsWhatAsUtf8", Make(std::overflow_error("\xc3\xa9t\xc3\xa9")),
             Abort::Silent, QString::fromUtf16(u"\u00e9t\u00e9.")},
        Case{"StandardKeepsItsPunctuation", Make(std::runtime_error("Stop!")), Abort::Silent,
             "Stop!"},
        Case{"EmptyStaysEmpty", Make(Exception("")), Abort::Silent, ""},
        Case{"AnythingElseIsUnknown", Make(42), Abort::Silent, "An unknown error occurred."}),
    [](const auto& info) { return info.param.name; });

} // namespace

#include "conversions/decimalseparator.h"
#include "conversions/exceptions.h"
#include "conversions/floatconversion.h"

#include <gtest/gtest.h>

namespace {

// Run with LC_ALL=de_DE.UTF-8 (see CMakeLists.txt): catches a separator that ignores the
// user's locale.
TEST(CommaLocale, ReadsTheCommaAtStartUp)
{
    EXPECT_EQ(DecimalSeparator(), u',');
    EXPECT_EQ(StrToFloat("0,5"), Extended(0.5f));
    EXPECT_THROW(StrToFloat("0.5"), EConvertError);
}

} // namespace

#include "controls/decimalseparator.h"

#include <gtest/gtest.h>

namespace {

// Run with LC_ALL=de_DE.UTF-8 (see CMakeLists.txt): catches a separator that ignores the
// user's locale.
TEST(CommaLocale, ReadsTheCommaAtStartUp)
{
    EXPECT_EQ(DecimalSeparator(), u',');
}

} // namespace
